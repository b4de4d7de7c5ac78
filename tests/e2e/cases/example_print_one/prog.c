/* Prints the constant 1, the simplest use of print with an item. */
main() { print(1); }
