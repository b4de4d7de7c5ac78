/* Prints 1 from a program of one function and one statement. */
main() { print(1); }
