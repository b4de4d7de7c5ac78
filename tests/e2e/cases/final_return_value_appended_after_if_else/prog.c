/* Computes Fibonacci numbers by double recursion that stops below 2, so main prints fib(10) = 55. */
fib(n) { if (n < 2) return n; else return fib(n - 1) + fib(n - 2); }
main() { print(fib(10)); }
