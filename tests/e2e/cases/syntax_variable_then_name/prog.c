/* Declares two globals without a comma between their names. */
a b;
