/* Prints 1 from a main that takes no parameters. */
main() { print(1); }
