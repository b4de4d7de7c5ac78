/* Takes the address of a[0] one line before a is declared. */
main() { x = &a[0]; }
a[4];
