/* Applies a minus sign to an address, the result of &y. */
main() { x = -&y; }
