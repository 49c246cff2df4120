#pragma once
// The failures the command reports in plain words, and the exit status each ends with.
#include <stdexcept>

namespace kivak::command {

// A failure the command reports in plain words before it ends with status 1 (3 for expiring).
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The fridge's files cannot be found or read: exit status 3 for every command.
class Unreadable : public Failure {
public:
    using Failure::Failure;
};
// Of those, a file that cannot be opened as a regular file at all: a FIFO, a device or a folder at its name, a link
// that leads nowhere, one the user may not read.
class CannotOpen : public Unreadable {
public:
    using Unreadable::Unreadable;
};

} // namespace kivak::command
