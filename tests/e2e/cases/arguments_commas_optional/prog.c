/* Ends one argument list with a comma and separates others by blanks; g(7,) gives 7 and h(9 4)
   gives 9 - 4 = 5. */
g(x) { return x; }
h(x y) { return x - y; }
main() { print(g(7,)); print(h(9 4)); }
