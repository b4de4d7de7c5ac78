main() { // a ( comment
  x = 1 // another
}
