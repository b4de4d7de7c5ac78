/* Returns from several places: f(1) leaves at its first return, so 1 is printed, and h(2) returns
   5 before reaching its print. */
main() {
  print(f(1));
  h(2);
}
f(a) {
  if (a) return a;
  while (a) return;
  x = (a + 1) * ((a + 2) * (a + 3));
  return 7;
}
h(b) {
  if (b) return 5;
  print(b);
}
