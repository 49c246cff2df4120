#pragma once
// Where the command finds the fridge's files, and reading them the way the program does.
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/dates.h"
#include "core/model.h"

namespace kivak::command {

// A failure the command reports in plain words before it ends with status 1.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Place {
    std::string folder;   // with its trailing separator; the folder a fridge would run in
    std::string store;    // Foods.kvk there, or the store file that was named
    std::string settings; // Kivak.ini there
};
// The folder (or store file) given with --folder; the folder of the command's own executable when empty.
Place placeOf(const std::string& given);

// The store's contents in the order the file holds them (not re-sorted by name as the program shows them);
// the contents of an empty fridge when there is no store. The file's bytes are let go as soon as they are read.
// `foodsToAdd` makes room for so many more foods beforehand, so that adding them never holds the foods twice.
FridgeContents readStore(const std::string& path, size_t foodsToAdd = 0);
// Writes the store whole and atomically, through links, as the program saves it. `readBackFirst` reads the new
// bytes as the fridge will before they replace anything: for contents that came from outside as a whole.
void writeStore(const std::string& path, const FridgeContents& contents, bool readBackFirst = false);

// Code page 932 -> UTF-8, straight through for plain ASCII.
std::string utf8(std::string_view cp932);
// "2026-12-16"; and its reading (false for anything else, a day that the month has not included).
std::string isoDate(DateValue value);
bool readIsoDate(std::string_view text, DateValue& value);
// The short date format as a person reads it, e.g. "m/d/yyyy", for messages.
std::string shortDateFormatForMessages();

} // namespace kivak::command
