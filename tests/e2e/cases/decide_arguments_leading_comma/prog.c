/* Starts an argument list with a comma, inside an assignment to x. */
main() { x = f(,a); }
