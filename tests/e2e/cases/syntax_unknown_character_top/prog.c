/* Follows a complete main with a stray # at the top level. */
main() { }
#
