/* Prints 1 from x.c, so a run needs an args entry, as the default is prog.c. */
main() { print(1); }
