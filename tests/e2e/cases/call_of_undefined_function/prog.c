/* Calls f as a statement although the program never defines it. */
main() { f(1); }
