/* Prints 1 from a source with two dots in its name, a.b.c. */
main() { print(1); }
