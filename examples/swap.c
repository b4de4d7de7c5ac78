// Pointers: swap two locals of main through their addresses.
swap(p, q) {
  t = *p;
  *p = *q;
  *q = t;
}

main() {
  x = 1;
  y = 2;
  print("before: ", x, " ", y, "\n");
  swap(&x, &y);
  print("after: ", x, " ", y, "\n");
}
