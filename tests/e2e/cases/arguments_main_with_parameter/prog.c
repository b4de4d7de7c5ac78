/* Gives main itself a parameter, which its empty body leaves unread. */
main(a) { }
