/* Prints 1 from a source whose folder name, dir.old, holds a dot. */
main() { print(1); }
