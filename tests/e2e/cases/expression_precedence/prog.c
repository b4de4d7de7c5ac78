/* Mixes operators without parentheses, so the grouping rests on precedence alone: b * c is formed
   before a is added. */
main() { x = a + b * c; y = a * b + c; z = a < b == c; w = a && b || c; v = a || b && c; }
