/* Loops forever unless n is 0, when it returns 1. */
fact(n) {
  while (n) n = n;
  return 1;
}
