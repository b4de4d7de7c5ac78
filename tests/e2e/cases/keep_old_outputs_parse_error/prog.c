/* Closes main right after print(1), with no semicolon between them. */
main() { print(1) }
