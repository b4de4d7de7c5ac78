/* Chains jumps over x: the first loop never runs, the if sets x to 1, and the last loop counts it
   down to 0. */
main() {
  while (0) ;
  if (5) x = 1; else x = 2;
  while (x) x = x - 1;
}
