// The process entry of `compile source`.
#include "driver/driver.h"

int main(int argc, char** argv) { return compiler::compile_main(argc, argv); }
