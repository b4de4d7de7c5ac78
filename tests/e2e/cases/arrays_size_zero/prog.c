/* Declares an array of size zero before the scalar y, then reads its element 0. */
z[0], y;
main() { y = z[0]; }
