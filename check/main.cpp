// compile-check: checks submissions against an exercise's cases.
#include "check/cli.h"

int main(int argc, char** argv) { return checker::run_command(argc, argv); }
