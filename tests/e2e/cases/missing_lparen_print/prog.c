/* Writes print with a bare item instead of a parenthesised list. */
main() { print 1; }
