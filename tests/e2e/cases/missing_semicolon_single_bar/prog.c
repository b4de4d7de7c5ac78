/* Puts a single bar between a and b, not the pair ||. */
main() { x = a | b; }
