/* Prints the constant 1 with no variables, calls or explicit return. */
main() { print(1); }
