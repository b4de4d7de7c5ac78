/* Returns a constant from main, then has f pass two negated constants, both 0, to the undefined u. */
main() {
  return 1;
}
f() {
  u(!1, !2);
}
