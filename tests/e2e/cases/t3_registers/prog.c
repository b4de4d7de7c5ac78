/* Keeps intermediate values alive: the result of g(a) must survive the call f(0), and z holds left
   operands while the nested right sides are worked out. */
g(a) {
  return a;
}
f(b) {
  return b + 1;
}
main() {
  y = g(a) + f(0);
  x = a * (y + 1);
  z = (a + 1) * ((a + 2) * ((a + 3) - a));
}
