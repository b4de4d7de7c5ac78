/* Declares 70000 elements, more than the 65535 a 16-bit word can hold, ahead of the scalar b that
   main sets and prints. */
a[70000];
b;
main() { b = 1; print(b); }
