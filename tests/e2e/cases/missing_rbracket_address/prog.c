a[10];
main() { p = &a[1; }
