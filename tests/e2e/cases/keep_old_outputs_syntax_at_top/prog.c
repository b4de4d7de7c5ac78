/* Follows a complete main with a lone semicolon at the top level. */
main() { print(1); }
;
