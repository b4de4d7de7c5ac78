// The sieve of Eratosthenes over a global array: globals start at zero.
sieve[100];

main() {
  i = 2;
  while (i < 100) {
    if (sieve[i] == 0) {
      print(i, " ");
      j = i * i;
      while (j < 100) {
        sieve[j] = 1;
        j = j + i;
      }
    }
    i = i + 1;
  }
  print("\n");
}
