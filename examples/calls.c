// Nested calls with many arguments: an argument that is itself a call is
// computed completely before the outer call stores its arguments.
sum4(a, b, c, d) {
  return a + b + c + d;
}

weigh(a, b, c) {
  return a * 100 + b * 10 + c;
}

main() {
  print(sum4(1, 2, 3, 4), "\n");
  print(weigh(sum4(1, 1, 1, 1), weigh(0, 0, 7), 2), "\n");
  print(sum4(weigh(1, 2, 3), sum4(1, 2, 3, 4), 5, 6), "\n");
}
