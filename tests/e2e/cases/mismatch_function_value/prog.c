/* Uses the bare name of a function as a number in a sum. */
main() { x = main + 1; }
