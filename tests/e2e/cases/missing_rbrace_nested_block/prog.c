/* Opens a block directly inside the body of main, not as the body of an if or while. */
main() { { } }
