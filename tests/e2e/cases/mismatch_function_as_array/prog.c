/* Indexes the function main as if it were an array. */
main() { main[0] = 1; }
