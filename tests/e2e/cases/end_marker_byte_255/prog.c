main() { print(1); }
ÿ(((
