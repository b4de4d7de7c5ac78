/* Calls f, defined just above, without a semicolon before the closing brace. */
f() { }
main() { f() }
