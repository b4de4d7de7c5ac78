/* Puts else in the place where the loop body belongs. */
main() { while (1) else; }
