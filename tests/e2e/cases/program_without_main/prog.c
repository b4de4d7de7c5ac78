/* Defines only f, so the program has no main to start from. */
f() { print(1); }
