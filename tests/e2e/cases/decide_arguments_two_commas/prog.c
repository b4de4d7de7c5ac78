/* Leaves nothing between two commas of a call used as a statement. */
main() { f(a,,b); }
