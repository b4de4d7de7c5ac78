// The command line shared by t3run and icoderun: options, reading the file,
// printing the error line and the statistics, and the exit status.
#pragma once

namespace machines {

enum class MachineKind { target, icode };

// Runs the whole command; the result is the process exit status.
int run_command(MachineKind kind, int argc, char** argv);

}  // namespace machines
