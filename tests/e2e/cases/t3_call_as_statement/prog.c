/* Calls one() as a statement three times, so its result 1 goes unused between the other
   statements. */
main() {
  one();
  print(3);
  x = 4;
  one();
  one();
  y = 5 + 6;
}
one() {
  return 1;
}
