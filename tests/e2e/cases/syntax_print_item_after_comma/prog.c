/* Ends a print list with a comma and no item after it. */
main() { print(1,); }
