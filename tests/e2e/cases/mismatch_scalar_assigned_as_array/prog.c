/* Stores to the scalar g through an index, as if it were an array. */
g;
main() { g[1] = 2; }
