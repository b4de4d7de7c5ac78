/* Adds two constants, keeps the sum 5 in the local x and prints it. */
main() {
  x = 2 + 3;
  print(x);
}
