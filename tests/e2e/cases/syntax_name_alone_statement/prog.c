/* Writes a name alone as a statement, neither assigned nor called. */
main() { x; }
