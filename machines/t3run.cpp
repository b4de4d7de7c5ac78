// t3run: runs an assembly text of the target machine.
#include "machines/cli.h"

int main(int argc, char** argv) { return machines::run_command(machines::MachineKind::target, argc, argv); }
