/* Takes the address of a function, main, rather than of a variable. */
main() { p = &main; }
