/* Counts n down to 0 before testing it, so the else branch is taken and f(3) prints 2. */
f(n) { while (n) n = n - 1; if (n) print(1); else print(2); }
main() { f(3); }
