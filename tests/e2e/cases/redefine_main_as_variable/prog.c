/* Declares main as a global variable instead of a function. */
main;
