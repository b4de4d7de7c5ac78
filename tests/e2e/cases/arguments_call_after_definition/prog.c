/* Defines f with one parameter, then calls it with no argument. */
f(a) { }
main() { f(); }
