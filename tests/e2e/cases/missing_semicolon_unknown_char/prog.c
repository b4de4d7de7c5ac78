/* Places a dollar sign between two numbers of an assignment. */
main() { x = 1 $ 2; }
