/* Prints 1 from a source whose name has dots at both ends of hidden. */
main() { print(1); }
