/* Gives main a bare statement as its body, without braces. */
main() print(1);
