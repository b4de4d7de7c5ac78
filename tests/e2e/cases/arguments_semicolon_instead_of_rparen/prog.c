main() { f(a; }
