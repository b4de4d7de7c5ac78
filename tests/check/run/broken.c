/* The submission that must not compile, for the report of it. */
fact(n) {
  r = 1
  return r;
}
