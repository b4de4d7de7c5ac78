main() { print("a\nb\t\"); }
