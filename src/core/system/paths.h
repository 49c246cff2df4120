#pragma once
// Where the program's two files live: beside its executable, under names of their own.
#include <string>

namespace kivak {

inline constexpr const char* kSettingsFileName = "Kivak.ini";
inline constexpr const char* kFoodStoreFileName = "Foods.kvk";

// Directory of the running executable with its trailing separator (native bytes, UTF-8 on Linux).
std::string executableDirectory();
// The two files in a folder given with its trailing separator.
std::string settingsFilePath(const std::string& folder);
std::string foodStorePath(const std::string& folder);

} // namespace kivak
