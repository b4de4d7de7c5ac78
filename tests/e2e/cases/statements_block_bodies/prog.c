/* Uses blocks as loop and branch bodies, one of them empty; the loop leaves i at 3 or more, so the
   if is taken and nothing is printed. */
main() {
  while (i < 3) { i = i + 1; }
  if (i) { } else { print(i); }
}
