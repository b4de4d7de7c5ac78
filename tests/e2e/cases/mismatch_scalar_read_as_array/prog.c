/* Reads the scalar g through an index, inside an expression. */
g;
main() { x = g[0]; }
