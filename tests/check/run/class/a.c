/* Computes n factorial by recursion; any n below 2 gives 1. */
fact(n) {
  if (n < 2) return 1;
  return n * fact(n - 1);
}
