/* Ends p and fib in an if whose branches return; fib(5) is 5, and p(1) leaves by its bare return. */
main() {
  print(fib(5));
  p(1);
}
p(a) {
  if (a) return;
}
fib(n) {
  if (n < 2) return n;
  else return fib(n - 1) + fib(n - 2);
}
