/* Prints 1, with main as the only definition in the program. */
main() { print(1); }
