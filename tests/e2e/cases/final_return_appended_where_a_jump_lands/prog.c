/* Ends functions in different ways: both branches of f return, g runs off its end when n is 0, and
   h(3) prints 1 before it returns 3. */
f(n) { if (n) return; else return; }
g(n) { if (n) return n; }
h(n) { if (n) print(1); return n; }
main() { f(1); g(2); print(h(3)); }
