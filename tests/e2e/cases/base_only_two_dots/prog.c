/* Prints the number 1 from a main without parameters or locals. */
main() { print(1); }
