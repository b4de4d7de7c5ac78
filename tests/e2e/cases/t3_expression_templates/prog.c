/* Covers global, array and pointer access in one main: p points at t[1], so *p = -g stores -7
   there, and the printed condition is true through *p. */
g;
t[4];
main() {
  g = 7;
  t[g] = g / 2;
  p = &t[1];
  *p = -g;
  print("A\n", t[2] && !g || *p);
  *g = 0;
}
