#pragma once
// The command's subcommands, each returning its exit status; failures are thrown as Failure.
#include <optional>
#include <string>

#include "food_rows.h"
#include "store_files.h"

namespace kivak::command {

int listFoods(const Place& place, Format format);
// Foods within `days` of today (the fridge's near rule without it) or past: 0 none, 1 some.
int listExpiring(const Place& place, Format format, std::optional<long> days);
int exportStore(const Place& place, bool json);
// `file` "-" reads standard input.
int importFile(const Place& place, const std::string& file, bool json);
int checkFiles(const Place& place);

} // namespace kivak::command
