/* Prints 1 and then leaves main at its closing brace. */
main() { print(1); }
