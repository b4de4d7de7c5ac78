/* Prints 1 by a call-free main that needs no locals. */
main() { print(1); }
