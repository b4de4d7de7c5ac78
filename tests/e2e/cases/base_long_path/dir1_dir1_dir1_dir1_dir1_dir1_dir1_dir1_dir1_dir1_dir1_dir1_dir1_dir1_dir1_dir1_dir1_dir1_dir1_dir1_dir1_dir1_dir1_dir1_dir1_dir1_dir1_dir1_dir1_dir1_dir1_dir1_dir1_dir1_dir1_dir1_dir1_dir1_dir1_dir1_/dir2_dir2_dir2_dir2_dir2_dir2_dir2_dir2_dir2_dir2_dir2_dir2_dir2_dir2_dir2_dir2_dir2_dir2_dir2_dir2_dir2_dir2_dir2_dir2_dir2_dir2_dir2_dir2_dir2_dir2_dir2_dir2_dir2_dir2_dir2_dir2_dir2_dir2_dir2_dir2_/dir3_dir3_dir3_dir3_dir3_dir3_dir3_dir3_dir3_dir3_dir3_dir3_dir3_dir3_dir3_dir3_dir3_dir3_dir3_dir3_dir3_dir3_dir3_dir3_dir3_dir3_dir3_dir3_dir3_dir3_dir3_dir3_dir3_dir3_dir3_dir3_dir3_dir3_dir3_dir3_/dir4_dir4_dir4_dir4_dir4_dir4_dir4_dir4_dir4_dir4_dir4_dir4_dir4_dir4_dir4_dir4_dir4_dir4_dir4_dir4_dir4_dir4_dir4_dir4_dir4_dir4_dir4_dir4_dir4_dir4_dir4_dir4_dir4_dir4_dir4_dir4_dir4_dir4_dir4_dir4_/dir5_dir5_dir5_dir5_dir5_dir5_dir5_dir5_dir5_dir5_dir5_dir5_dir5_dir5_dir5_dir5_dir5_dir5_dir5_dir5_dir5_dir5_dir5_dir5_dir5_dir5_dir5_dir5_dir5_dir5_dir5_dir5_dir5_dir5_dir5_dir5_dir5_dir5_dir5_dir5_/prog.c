/* Prints 1 from a source that lies below five nested folders with long names. */
main() { print(1); }
