/* Passes a call as the second argument of another, so f(b) must return before h starts, while a is
   already the first argument. */
main() {
  h(a, f(b));
}
f(p) {
  return p;
}
h(p, q) {
}
