#pragma once
// Whole-file reads and loss-free whole-file writes.
#include <cstdint>
#include <string>
#include <string_view>

namespace kivak {

// True when a regular file (not a directory) stands at the path.
bool fileExists(const std::string& path);

// Reads the whole file; throws "ファイル %s は開けません" when it cannot be opened or read.
std::string readWholeFile(const std::string& path);

// Replaces the file's content as a whole: writes a temporary file in the same directory, flushes it to
// disk and renames it over the target. On failure the old file stays as it was and no temporary is left:
// "ファイル %s を作成できません" when the temporary cannot be created, "ストリームへの書き込みエラー" when
// writing or flushing fails. Through a symbolic link the file it leads to is replaced and the link stays; a
// hard link is split, the other name keeping the old content.
void writeWholeFile(const std::string& path, std::string_view bytes);

} // namespace kivak
