/* Uses calls of f as values twice, although its body is empty. */
main() {
  y = f();
  print(f());
}
f() {
}
