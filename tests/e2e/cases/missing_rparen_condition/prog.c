main() { if (1; }
