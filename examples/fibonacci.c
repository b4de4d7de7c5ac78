// Recursive Fibonacci numbers: both returns sit in the branches of the
// last if, so the function ends in a return that no path reaches.
fib(n) {
  if (n < 2) return n;
  else return fib(n - 1) + fib(n - 2);
}

main() {
  i = 0;
  while (i < 16) {
    print(fib(i), " ");
    i = i + 1;
  }
  print("\n");
}
