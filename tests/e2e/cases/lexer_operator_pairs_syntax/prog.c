/* Writes three equals signs in a row, where taking the longest pair first leaves a single one
   before b. */
main() { x = a === b; }
