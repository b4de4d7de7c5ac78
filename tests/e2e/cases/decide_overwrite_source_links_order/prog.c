/* Prints 1, a complete program that fits on one line. */
main() { print(1); }
