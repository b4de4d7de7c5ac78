/* Prints 1 from a source that sits in the sub-folder dir. */
main() { print(1); }
