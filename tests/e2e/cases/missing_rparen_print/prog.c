/* Separates two print items by a blank alone, with no comma. */
main() { print(1 2); }
