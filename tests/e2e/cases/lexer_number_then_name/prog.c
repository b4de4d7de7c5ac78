/* Runs a number straight into a name, 12ab, with no blank or operator. */
main() { x = 12ab; }
