/* Assigns a string literal to x instead of printing it. */
main() { x = "s"; }
