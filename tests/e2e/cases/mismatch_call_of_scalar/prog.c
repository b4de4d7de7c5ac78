/* Calls the global scalar g like a function, as a statement. */
g;
main() { g(); }
