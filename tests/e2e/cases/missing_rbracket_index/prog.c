a[10];
main() { x = a[1; }
