/* Dereferences p as a whole statement, with no assignment after it. */
main() { *p; }
