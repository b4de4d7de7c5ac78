/* Writes the condition of a while without its opening parenthesis. */
main() { while x; }
