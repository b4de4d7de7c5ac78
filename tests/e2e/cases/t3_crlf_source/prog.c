main() {
  x = 1;
}
