/* Puts 0 on either side of operators, in an argument, a return and a print; 0 < 0 is false, while
   0 < 5 in h is true. */
main() {
  x = 0 == a;
  y = a + 0;
  z = 0 < 0;
  h(a, 0);
  return 0;
}
h(p, q) {
  if (0 < 5) print(0);
}
