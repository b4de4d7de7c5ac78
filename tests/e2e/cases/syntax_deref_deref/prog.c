/* Applies two dereferences in a row to p. */
main() { x = **p; }
