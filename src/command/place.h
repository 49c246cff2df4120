#pragma once
// Where the command finds the fridge's files.
#include <string>

namespace kivak::command {

struct Place {
    std::string folder;   // with its trailing separator; the folder a fridge would run in
    std::string store;    // Foods.kvk there, or the store file that was named
    std::string settings; // Kivak.ini there
};
// The folder (or store file) given with --folder; the folder of the command's own executable when empty. A
// folder that is not there is Unreadable ("no such folder"), never an empty fridge.
Place placeOf(const std::string& given);

} // namespace kivak::command
