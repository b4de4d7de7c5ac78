/* Calls the undefined f twice, with one argument and then with two. */
main() { f(1); x = f(1, 2); }
