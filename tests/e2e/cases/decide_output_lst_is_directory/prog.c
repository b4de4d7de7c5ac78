/* Prints 1 by a single statement that reads no variable. */
main() { print(1); }
