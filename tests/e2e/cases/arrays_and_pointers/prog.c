/* Mixes global scalars with an array: p points at a[2], so *p = 5 changes that element, while *g =
   6 takes the value of g as the address. */
g, a[10], h;
main() { a[g] = h; x = a[1]; p = &a[2]; q = &g; *p = 5; *g = 6; }
