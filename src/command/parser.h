#pragma once
// The command line read into Options: every option any subcommand takes, checked only for its own form here;
// whether the subcommand takes it is for the caller, from the subcommand's entry.
#include "commands.h"

namespace kivak::command {

Options parse(int argc, char** argv);
// The option as it is written on the command line ("--json"; "a file" for an operand).
const char* optionName(Option option);

} // namespace kivak::command
