/* Gives the array size as the name n instead of a number. */
a[n];
