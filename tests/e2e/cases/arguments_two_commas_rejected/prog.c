/* Puts two commas in a row between the arguments a and b. */
main() { f(a,,b); }
