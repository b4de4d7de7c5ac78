/* Sets prefix operators against parentheses: *(p + 1) reads the next cell, whereas *p + 1 adds to
   the value read. */
main() { x = -a * b; y = -(a * b); z = *(p + 1); w = *p + 1; v = !a; u = a - b - 1; }
