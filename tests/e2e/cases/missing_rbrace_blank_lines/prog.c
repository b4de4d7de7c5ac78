main() {
  print(1);


