/* Prints one string literal, with no number beside it. */
main() { print(""); }
