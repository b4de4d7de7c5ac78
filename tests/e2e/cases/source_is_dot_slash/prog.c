/* Prints 1 from an ordinary source named prog.c. */
main() { print(1); }
