/* Prints 1 with main as both the first and the last definition. */
main() { print(1); }
