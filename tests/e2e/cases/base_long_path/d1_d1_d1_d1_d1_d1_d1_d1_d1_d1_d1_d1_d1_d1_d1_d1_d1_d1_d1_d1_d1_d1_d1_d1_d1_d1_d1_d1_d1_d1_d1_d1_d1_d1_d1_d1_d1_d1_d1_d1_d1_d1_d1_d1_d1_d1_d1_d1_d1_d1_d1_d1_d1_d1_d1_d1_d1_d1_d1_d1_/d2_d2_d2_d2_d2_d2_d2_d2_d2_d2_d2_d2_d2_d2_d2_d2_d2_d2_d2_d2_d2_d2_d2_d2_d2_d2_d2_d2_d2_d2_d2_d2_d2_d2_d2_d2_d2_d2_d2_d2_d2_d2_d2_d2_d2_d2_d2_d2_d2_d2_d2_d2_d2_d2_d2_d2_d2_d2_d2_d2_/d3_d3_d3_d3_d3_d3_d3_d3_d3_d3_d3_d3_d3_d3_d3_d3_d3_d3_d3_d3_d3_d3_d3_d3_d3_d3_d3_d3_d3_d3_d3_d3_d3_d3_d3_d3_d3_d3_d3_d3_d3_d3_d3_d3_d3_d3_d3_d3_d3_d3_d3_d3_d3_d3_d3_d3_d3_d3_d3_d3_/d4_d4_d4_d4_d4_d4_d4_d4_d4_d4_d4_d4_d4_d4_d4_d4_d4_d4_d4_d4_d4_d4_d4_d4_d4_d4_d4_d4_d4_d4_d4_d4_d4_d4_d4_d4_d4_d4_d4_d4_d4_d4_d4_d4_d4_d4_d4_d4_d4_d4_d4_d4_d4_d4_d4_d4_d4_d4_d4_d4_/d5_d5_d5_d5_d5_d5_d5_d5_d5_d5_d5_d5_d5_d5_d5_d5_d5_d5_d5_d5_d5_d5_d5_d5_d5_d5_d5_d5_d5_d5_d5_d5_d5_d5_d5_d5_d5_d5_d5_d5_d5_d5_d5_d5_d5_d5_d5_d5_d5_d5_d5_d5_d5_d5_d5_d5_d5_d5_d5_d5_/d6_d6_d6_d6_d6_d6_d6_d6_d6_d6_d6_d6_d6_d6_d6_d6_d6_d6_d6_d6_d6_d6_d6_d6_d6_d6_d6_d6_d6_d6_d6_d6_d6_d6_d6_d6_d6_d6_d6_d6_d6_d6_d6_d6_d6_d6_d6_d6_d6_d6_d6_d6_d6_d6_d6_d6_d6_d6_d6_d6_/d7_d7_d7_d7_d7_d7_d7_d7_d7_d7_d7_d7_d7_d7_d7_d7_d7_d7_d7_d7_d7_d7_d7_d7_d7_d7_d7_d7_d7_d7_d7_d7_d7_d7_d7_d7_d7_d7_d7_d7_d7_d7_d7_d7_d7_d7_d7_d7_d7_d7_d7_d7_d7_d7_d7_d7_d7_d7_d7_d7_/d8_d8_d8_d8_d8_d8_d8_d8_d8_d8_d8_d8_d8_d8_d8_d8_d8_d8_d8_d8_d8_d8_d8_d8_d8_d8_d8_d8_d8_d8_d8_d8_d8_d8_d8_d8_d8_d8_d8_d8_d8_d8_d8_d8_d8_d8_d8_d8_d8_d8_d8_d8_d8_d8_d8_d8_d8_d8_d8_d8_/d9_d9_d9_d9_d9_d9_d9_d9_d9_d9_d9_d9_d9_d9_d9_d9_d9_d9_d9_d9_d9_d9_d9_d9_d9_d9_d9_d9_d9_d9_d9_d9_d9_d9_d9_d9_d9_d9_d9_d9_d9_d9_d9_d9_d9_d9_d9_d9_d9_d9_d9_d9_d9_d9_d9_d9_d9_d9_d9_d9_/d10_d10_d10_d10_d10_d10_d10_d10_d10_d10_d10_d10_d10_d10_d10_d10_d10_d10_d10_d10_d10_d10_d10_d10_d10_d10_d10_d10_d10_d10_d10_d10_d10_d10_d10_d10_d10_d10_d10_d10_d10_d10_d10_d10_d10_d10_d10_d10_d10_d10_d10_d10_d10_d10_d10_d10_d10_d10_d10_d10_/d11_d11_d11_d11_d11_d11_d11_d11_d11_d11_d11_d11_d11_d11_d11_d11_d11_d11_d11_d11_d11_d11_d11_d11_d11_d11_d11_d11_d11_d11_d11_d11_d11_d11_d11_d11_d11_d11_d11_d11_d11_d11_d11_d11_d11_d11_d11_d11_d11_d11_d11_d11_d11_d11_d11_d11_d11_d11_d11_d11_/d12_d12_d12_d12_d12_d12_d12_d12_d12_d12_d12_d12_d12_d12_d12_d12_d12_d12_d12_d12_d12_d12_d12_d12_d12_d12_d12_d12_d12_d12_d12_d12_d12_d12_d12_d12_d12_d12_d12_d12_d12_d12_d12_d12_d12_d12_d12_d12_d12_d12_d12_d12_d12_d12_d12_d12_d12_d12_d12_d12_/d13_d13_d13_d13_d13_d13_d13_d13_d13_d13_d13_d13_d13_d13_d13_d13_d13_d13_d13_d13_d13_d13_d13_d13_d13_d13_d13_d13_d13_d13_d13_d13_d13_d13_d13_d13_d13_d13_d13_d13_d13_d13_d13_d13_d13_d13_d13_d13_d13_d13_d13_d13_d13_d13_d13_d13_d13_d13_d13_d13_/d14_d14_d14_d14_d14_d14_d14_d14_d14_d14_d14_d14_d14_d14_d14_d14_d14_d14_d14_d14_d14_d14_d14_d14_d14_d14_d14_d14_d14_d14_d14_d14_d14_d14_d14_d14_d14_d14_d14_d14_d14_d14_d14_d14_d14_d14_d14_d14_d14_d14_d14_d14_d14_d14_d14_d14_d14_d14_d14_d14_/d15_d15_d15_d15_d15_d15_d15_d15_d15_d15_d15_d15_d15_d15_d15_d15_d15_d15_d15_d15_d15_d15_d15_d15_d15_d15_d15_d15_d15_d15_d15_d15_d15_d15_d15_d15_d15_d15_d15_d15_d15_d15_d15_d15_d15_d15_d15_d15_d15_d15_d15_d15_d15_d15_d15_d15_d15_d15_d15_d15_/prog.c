/* Prints 1 from a source that lies below fifteen nested folders with very long names. */
main() { print(1); }
