/* Assigns to the array a by its bare name, without an index. */
a[2];
main() { a = 1; }
