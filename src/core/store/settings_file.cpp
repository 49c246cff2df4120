/*
 * Carries the settings between a SettingsList and its file, with kSettingsFileLimit passed to the
 * read.
 */
#include "core/store/settings_file.h"

#include "core/system/files.h"

namespace kivak {

void loadSettingsFile(SettingsList& settings, const std::string& path) {
    settings.parse(readWholeFile(path, kSettingsFileLimit));
}

void saveSettingsFile(const SettingsList& settings, const std::string& path) {
    writeWholeFile(path, settings.serialize());
}

} // namespace kivak
