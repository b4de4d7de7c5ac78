/* Declares the global g twice, in two separate declarations. */
g;
g;
