/* Applies the address operator to a number, where a name belongs. */
main() { p = &1; }
