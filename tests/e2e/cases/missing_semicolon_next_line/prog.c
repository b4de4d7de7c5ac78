/* Ends the assignment x = y with only a line end, so the next token, the brace, stands on a later
   line than the gap. */
main()
{
  x = y
}
