/* Prints 1, and would do so without any input of its own. */
main() { print(1); }
