/* Prints 1 from a source whose name begins with a dot. */
main() { print(1); }
