/* Prints 1 from a program that holds no comment or string. */
main() { print(1); }
