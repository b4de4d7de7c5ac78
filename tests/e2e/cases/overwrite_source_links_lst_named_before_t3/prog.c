/* Prints 1, with the whole program on a single source line. */
main() { print(1); }
