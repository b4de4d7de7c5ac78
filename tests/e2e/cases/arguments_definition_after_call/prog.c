/* Calls f with one argument before its definition, which takes two parameters. */
main() { f(1); }
f(a b) { }
