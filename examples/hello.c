// The smallest program worth running: a greeting and a sum.
main() {
  x = 2 + 3;
  print("hello, world\n");
  print("2 + 3 = ", x, "\n");
}
