/* Writes the condition of an if without its opening parenthesis. */
main() { if 1; }
