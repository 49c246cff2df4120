/*
 * Carries one call of the command from its arguments to its exit status. The arguments are parsed
 * into Options, the named subcommand is looked up in a single table, the options given are checked
 * against those it takes, and only then does its function run. The overall help is built from the
 * same table. Faults travel as exceptions to runCommand, which turns them into a status.
 */
#include "commands.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "failure.h"
#include "parser.h"
#include "place.h"
#include "shown_text.h"

namespace kivak::command {

namespace {

const char* const kExitStatus = R"TXT(
Exit status: 0 done; 1 failed, nothing changed (for expiring: there are foods to eat); 2 wrong usage;
3 the fridge's files cannot be found or read (a folder that is not there, a store that does not read
whole, for expiring also a date it cannot read).
)TXT";

const char* const kUsage = R"TXT(Usage: zumelto-foods [--folder DIR|FILE] COMMAND [OPTIONS]

The foods of the Zumelto fridge, outside its window. COMMAND is one of:
)TXT";

const char* const kUsageEnd = R"TXT(
Options for every command:
  -f, --folder DIR|FILE  the fridge's folder, or its Foods.kvk (default: the folder this command lives in);
                         a folder without a Foods.kvk is an empty fridge, said in one line on standard error
  -h, --help             help for the command
      --version          the version
)TXT";

} // namespace

const std::vector<Subcommand>& subcommands() {
    // Built once and not changed afterwards, so the pointers that find returns into it stay valid.
    static const std::vector<Subcommand> table = {listCommand,    expiringCommand, exportCommand, importCommand,
                                                  backupsCommand, restoreCommand,  checkCommand};
    return table;
}

namespace {

const Subcommand* find(const std::string& name) {
    for (const Subcommand& subcommand : subcommands())
        if (name == subcommand.name) return &subcommand;
    return nullptr;
}

std::string overallHelp() {
    std::string help = kUsage;
    for (const Subcommand& subcommand : subcommands()) {
        std::string name = subcommand.name;
        // Pads to a column of 12 so that the summaries line up; resize would also cut a longer
        // name.
        name.resize(12, ' ');
        help += "  " + name + subcommand.summary + "\n";
    }
    help += kUsageEnd;
    help += kExitStatus;
    help += "Run 'zumelto-foods COMMAND --help' for a command's options.\n";
    return help;
}

// Version and help are answered before the place is worked out, and wrong usage is thrown before
// it too, so neither depends on the folder.
int run(const Options& a) {
    if (a.version) {
        std::cout << "zumelto-foods " << KIVAK_VERSION << "\n";
        return 0;
    }
    if (a.command.empty()) {
        if (a.help) {
            std::cout << overallHelp();
            return 0;
        }
        throw UsageError{"a command is missing", ""};
    }
    const Subcommand* subcommand = find(a.command);
    if (!subcommand) throw UsageError{"unknown command '" + escaped(a.command) + "'", ""};
    if (a.help) {
        std::cout << subcommand->help << kExitStatus;
        return 0;
    }
    // Walks the bits 1, 2, 4 up to 32, so FileOperand has to stay the highest Option: a higher bit
    // would go unchecked. Days (4) given to a subcommand whose options are 0 is refused here. The
    // message for FileOperand reads operands[0], so that bit may be set only when there is an
    // operand.
    for (unsigned bit = 1; bit <= FileOperand; bit <<= 1)
        if ((a.given & bit) && !(subcommand->options & bit))
            throw UsageError{bit == FileOperand ? "unexpected '" + escaped(a.operands[0]) + "'"
                                                : std::string(optionName(static_cast<Option>(bit))) +
                                                      " is not an option of " + a.command,
                             a.command};
    if (a.has(JsonOption) && a.has(CsvOption)) throw UsageError{"--json and --csv do not go together", a.command};
    return subcommand->run(placeOf(a.folder), a);
}

} // namespace

int runCommand(int argc, char** argv) {
    // The user's locale for the collator and the short date format, as the program takes them.
    std::setlocale(LC_ALL, "");
    std::string command;
    // Holds command by reference, so it sees the name assigned after parsing; if parsing itself
    // throws, the name is still empty and this gives 1. For expiring, 1 already means that there
    // are foods to eat, so a failure has to be 3.
    auto statusOfFailure = [&command] { return command == "expiring" ? 3 : 1; };
    try {
        const Options options = parse(argc, argv);
        command = options.command;
        const int status = run(options);
        // Cleared so that the reason printed belongs to this flush. If only an earlier write
        // failed, ferror reports it with errno still 0, and the message goes out without a reason.
        errno = 0;
        // Output is buffered, so a full disk may show only here; without this check the command
        // would report success for output that was lost.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::cerr << "zumelto-foods: cannot write the output"
                      << (errno ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
            return statusOfFailure();
        }
        return status;
    } catch (const std::exception&) {
        return reportFailure(statusOfFailure());
    }
}

} // namespace kivak::command
