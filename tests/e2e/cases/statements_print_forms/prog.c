/* Tries print with no item, with a leading comma, and with a string followed by a number. */
main() { print(); print(, 1); print("ab", 2); }
