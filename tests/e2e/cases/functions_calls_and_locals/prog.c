/* Calls f and h before they are defined, defines f twice, and lets a parameter named g hide the
   global g. */
g;
main() { g = f(1, 2); h(); }
f(a b,) { c = a; return c; }
f(g, b) { return g; }
h() { c = 2; g = c; }
