/* Prints 1 without declaring, assigning or calling anything. */
main() { print(1); }
