/* Calls the array a like a function, inside an expression. */
a[2];
main() { x = a(1); }
