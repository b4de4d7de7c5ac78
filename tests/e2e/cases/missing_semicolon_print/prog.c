/* Leaves out the semicolon between print(1) and the closing brace. */
main() { print(1) }
