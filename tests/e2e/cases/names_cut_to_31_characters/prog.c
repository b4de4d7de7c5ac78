/* Uses pairs of long names that differ only after character 31: the 26 letters followed by 01234
   or by _func make up the common part, so cutting there makes each pair one name. */
abcdefghijklmnopqrstuvwxyz01234_first;
abcdefghijklmnopqrstuvwxyz_func_one(p) { return p; }
main() { abcdefghijklmnopqrstuvwxyz01234_second = abcdefghijklmnopqrstuvwxyz_func_two(7); }
