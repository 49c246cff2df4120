#pragma once
// Keeping what the program cannot use rather than losing it: a damaged file moved out of the way, and
// copies of the user's data put somewhere safe when they cannot be saved where they belong.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/dates.h"

namespace kivak {

// Renames the file (readable or not) to "<path>.<reason>-YYYYMMDD-HHMMSS" in its folder, adding "-2", "-3"
// ... rather than replace anything of that name; returns the new path. Throws "ファイル %s を作成できません"
// naming the path when the file cannot be moved.
std::string moveAside(const std::string& path, std::string_view reason, DateValue when);

// Writes each (file name, bytes) loss-free into a new folder "$XDG_DATA_HOME/Zumelto/rescue/YYYYMMDD-HHMMSS"
// (default ~/.local/share; "-2", "-3" ... when the folder exists) that only the user may open, and returns
// the folder's path. File names are plain names, never paths. Throws "ファイル %s を作成できません" naming what
// could not be made.
std::string writeRescueCopy(const std::vector<std::pair<std::string, std::string>>& files, DateValue when);

// "YYYYMMDD-HHMMSS" of the date value, the time to the second it has begun.
std::string timeStamp(DateValue when);

} // namespace kivak
