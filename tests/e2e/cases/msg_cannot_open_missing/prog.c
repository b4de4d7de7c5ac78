/* Prints 1 from prog.c, the runner's default when a case has no args entry. */
main() { print(1); }
