/* Passes one call's result straight to another: f(3) returns 3, which g hands to f again and
   stores in y. */
main() {
  g(f(3));
}
f(a) {
  return a;
}
g(x) {
  y = f(x);
}
