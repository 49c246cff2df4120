#pragma once
// The settings file "Kivak.ini" on disk.
#include <string>

#include "core/formats/settings.h"

namespace kivak {

void loadSettingsFile(SettingsList& settings, const std::string& path);       // readWholeFile + parse
void saveSettingsFile(const SettingsList& settings, const std::string& path); // serialize + writeWholeFile

} // namespace kivak
