/* Prints 1, so any change to these few bytes is easily seen. */
main() { print(1); }
