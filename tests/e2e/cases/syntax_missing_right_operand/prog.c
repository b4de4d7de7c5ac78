/* Ends an expression at a plus sign, without a right operand. */
main() { x = 1 +; }
