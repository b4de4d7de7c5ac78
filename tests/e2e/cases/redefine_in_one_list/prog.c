/* Lists a twice in one declaration, with b in between. */
a, b, a;
