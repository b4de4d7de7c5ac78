main() { x = a &&& b; y = a<=b; z = a>=b; w = a!=b; v = a/*b; u = a>b; t = a//c
 - b; }
