/* Uses an empty pair of parentheses where a value is needed. */
main() { x = (); }
