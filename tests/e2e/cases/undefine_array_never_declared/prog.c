/* Reads an element of a, which no line declares. */
main() { x = a[1]; }
