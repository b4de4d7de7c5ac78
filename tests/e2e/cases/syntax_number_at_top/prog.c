/* Follows an empty main with a number at the top level. */
main() { }
12;
