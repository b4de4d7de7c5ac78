/* Gives print a single string literal as its whole item list. */
main() { print(""); }
