/* Leaves the condition of an if empty between its parentheses. */
main() { if () ; }
