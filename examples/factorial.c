// Recursive factorial of 1 to 12 (13! no longer fits a 32-bit word).
fact(n) {
  if (n < 2) return 1;
  return n * fact(n - 1);
}

main() {
  i = 1;
  while (i <= 12) {
    print(i, "! = ", fact(i), "\n");
    i = i + 1;
  }
}
