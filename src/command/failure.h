#pragma once
// The command's one failure: its English text and the kind that decides the exit status; and the core's failures
// said in the same words. The command speaks one language, so its own failures are worded where they arise; the
// core's, which the fridge says in Japanese, come as codes and are worded here.
#include <stdexcept>
#include <string>
#include <utility>

namespace kivak {
class Error;
}

namespace kivak::command {

class Failure : public std::runtime_error {
public:
    enum class Kind {
        Failed,     // status 1 (3 for expiring): nothing was changed
        Unreadable, // status 3: the fridge's files cannot be found or read
        CannotOpen, // the same, of a file that cannot be opened as a regular file at all
        Usage,      // status 2, with a hint to the help of `command()`
        BadData,    // a fault in data given to the command, which its reader names with where it is
        CutShort,   // a record still open where the text ends: with more of the text it may yet be whole
    };
    explicit Failure(const std::string& text, Kind kind = Kind::Failed, std::string command = {})
        : std::runtime_error(text), kind_(kind), command_(std::move(command)) {}
    Kind kind() const { return kind_; }
    // For Usage: the subcommand whose help the hint names (empty: the overall help).
    const std::string& command() const { return command_; }

private:
    Kind kind_;
    std::string command_;
};

// Shorthands for throwing a kind.
struct Unreadable : Failure {
    explicit Unreadable(const std::string& text) : Failure(text, Kind::Unreadable) {}
};
// A file that cannot be opened as a regular file at all: a FIFO, a device or a folder at its name, a link that leads
// nowhere, one the user may not read.
struct CannotOpen : Failure {
    explicit CannotOpen(const std::string& text) : Failure(text, Kind::CannotOpen) {}
};
struct UsageError : Failure {
    UsageError(const std::string& text, std::string command) : Failure(text, Kind::Usage, std::move(command)) {}
};

// A failure of the core in the command's words: UTF-8, its arguments escaped for a terminal.
std::string inEnglish(const Error& failure);

// What ends the command: the failure being handled written to standard error as the command says it, and the exit
// status it ends with. `failedStatus` is the status of a plain failure (1; 3 for expiring). Call only in a catch.
int reportFailure(int failedStatus);

} // namespace kivak::command
