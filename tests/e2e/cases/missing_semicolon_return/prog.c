/* Returns a value without a semicolon before the closing brace. */
main() { return 1 }
