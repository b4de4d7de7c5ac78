main() { return ); }
