main() { x = (1; }
