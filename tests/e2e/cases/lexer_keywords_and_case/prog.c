/* Uses names that begin like the keyword or differ from it in case; ifx is 1, so the value of If,
   3, is printed. */
main() { ifx = 1; if_ = 2; If = 3; if(ifx) print(If); }
