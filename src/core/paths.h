#pragma once
// Where the program's two files live: beside its executable.
#include <string>

namespace kivak {

// Directory of the running executable with its trailing separator (native bytes, UTF-8 on Linux).
std::string executableDirectory();
// Tests only: puts the program's two files somewhere else. Empty restores the real directory.
void setExecutableDirectoryForTests(std::string directoryWithTrailingSeparator);
std::string settingsFilePath(); // executableDirectory() + "Kivak.ini"
std::string foodStorePath();    // executableDirectory() + "Foods.kvk"

} // namespace kivak
