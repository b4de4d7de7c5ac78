/* Uses the name a for both the first and the third parameter of f. */
f(a, b, a) { }
