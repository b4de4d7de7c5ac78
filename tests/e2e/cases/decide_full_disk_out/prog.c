/* Prints one number, a program small enough to check by eye. */
main() { print(1); }
