/* Nests an indexed read inside an index and a call inside an argument list; f returns its second
   argument, so the value stored is b[2]. */
a[4], b[4];
f(x y) { return y; }
g(x) { return x; }
main() { a[b[1]] = f(g(1), b[2]); }
