/* Uses lone semicolons as bodies and an else after two ifs, which pairs with the nearer one, if
   (5), by the usual C rule. */
main() { if (1) ; if (2) ; else ; while (3) ; if (4) if (5) print(6); else print(7); }
