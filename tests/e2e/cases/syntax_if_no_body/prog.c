/* Closes main right after the condition, leaving the if without a body. */
main() { if (1) }
