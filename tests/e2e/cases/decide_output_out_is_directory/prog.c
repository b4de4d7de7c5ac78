/* Prints 1, using neither globals nor any second function. */
main() { print(1); }
