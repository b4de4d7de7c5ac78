/* Shares the global g between two functions: main sets it to 2, so inc(3) returns 3 + 2 and 5 is
   printed. */
g;
inc(a) { return a + g; }
main() { g = 2; print(inc(3)); }
