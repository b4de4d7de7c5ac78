// The language's own logic: ! is a bitwise complement, && and || combine
// bitwise and always evaluate both sides.
loud(x) {
  print("[", x, "]");
  return x;
}

main() {
  print(!0, " ", !1, " ", !5, "\n");
  print(1 && 2, " ", 3 && 5, " ", 1 || 2, "\n");
  if (loud(0) && loud(1)) print(" yes\n");
  else print(" no\n");
  if (loud(2) || loud(0)) print(" yes\n");
}
