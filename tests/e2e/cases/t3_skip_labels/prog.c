/* Uses comparisons both as stored values, in x and y, and as the condition of an if. */
main() {
  x = a < 1;
  y = a == b;
  if (a > b) print(a);
}
