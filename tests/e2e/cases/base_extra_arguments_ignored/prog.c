/* Prints 1 and nothing more, so the listing stays very short. */
main() { print(1); }
