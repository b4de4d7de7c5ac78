/* Prints 1 from a source that needs no other definitions. */
main() { print(1); }
