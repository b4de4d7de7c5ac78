/* Prints 1 from a one-line main at the top of the case folder. */
main() { print(1); }
