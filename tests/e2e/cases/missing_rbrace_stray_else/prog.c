/* Starts a statement with else, although no if comes before it. */
main() { else; }
