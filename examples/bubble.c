// Bubble sort of ten numbers in a global array.
a[10];
n;

show() {
  i = 0;
  while (i < n) {
    print(a[i], " ");
    i = i + 1;
  }
  print("\n");
}

main() {
  n = 10;
  i = 0;
  while (i < n) {
    v = i * 7 + 3;
    a[i] = v - v / 10 * 10;
    i = i + 1;
  }
  show();
  i = 0;
  while (i < n - 1) {
    j = 0;
    while (j < n - 1 - i) {
      if (a[j] > a[j + 1]) {
        t = a[j];
        a[j] = a[j + 1];
        a[j + 1] = t;
      }
      j = j + 1;
    }
    i = i + 1;
  }
  show();
}
