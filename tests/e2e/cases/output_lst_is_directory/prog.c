/* Prints 1 using only a constant, so no data cell is named. */
main() { print(1); }
