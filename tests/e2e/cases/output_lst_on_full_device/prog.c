/* Prints 1 in one statement, with no branch or loop. */
main() { print(1); }
