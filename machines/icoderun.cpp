// icoderun: runs an icode object file.
#include "machines/cli.h"

int main(int argc, char** argv) { return machines::run_command(machines::MachineKind::icode, argc, argv); }
