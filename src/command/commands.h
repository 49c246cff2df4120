#pragma once
// The command's subcommands, in one table that parsing, help and running all read.
#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "import_csv.h"
#include "place.h"

namespace kivak::command {

// The options a subcommand may take, as bits of Subcommand::options.
enum Option : unsigned {
    JsonOption = 1,
    CsvOption = 2,
    DaysOption = 4,
    StatusOption = 8,
    EncodingOption = 16,
    FileOperand = 32,
};

struct Options {
    std::string command;
    std::string folder;
    unsigned given = 0; // the Option bits given
    bool help = false, version = false;
    long days = 0;
    std::vector<std::string> statuses; // --status, each of fresh, near, expired, none
    Encoding encoding = Encoding::Detect;
    std::vector<std::string> operands;
    bool has(Option option) const { return given & option; }
};

struct Subcommand {
    const char* name;
    const char* summary; // one line for the overall help
    const char* help;    // the subcommand's own help
    unsigned options;    // the Option bits it takes
    int (*run)(const Place& place, const Options& options);
};
// In the order the overall help names them.
const std::vector<Subcommand>& subcommands();

// Each in its own file under commands/, with its options, help and body.
extern const Subcommand listCommand, expiringCommand, exportCommand, importCommand, backupsCommand, restoreCommand,
    checkCommand;

// The whole command: arguments in, exit status out, messages on standard error.
int runCommand(int argc, char** argv);

} // namespace kivak::command
