/* Puts two minus signs directly before a number, with no blank between. */
main() { x = --1; }
