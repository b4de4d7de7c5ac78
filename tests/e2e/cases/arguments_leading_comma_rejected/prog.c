/* Puts a comma before the first argument of a call. */
main() { x = f(,a); }
