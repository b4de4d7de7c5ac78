/* Prints 1, then reaches the end of main without a return. */
main() { print(1); }
