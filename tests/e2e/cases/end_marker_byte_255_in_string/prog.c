main() { print("abÿ); }
