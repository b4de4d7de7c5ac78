/* Prints a string whose one letter lies outside the ASCII range. */
main() { print("é"); }
