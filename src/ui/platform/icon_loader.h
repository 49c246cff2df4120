#pragma once
// Icons from .ico files, at the two sizes the program keeps: 32x32 for the palette, 16x16 for the food list.
#include <string>
#include <string_view>

#include "core/model/model.h"

namespace kivak::ui {

struct LoadedIcon {
    kivak::Image large; // 32x32
    kivak::Image small; // 16x16
};

// Reads an .ico file (BMP and PNG entries). The large image comes from the file's best 32x32 image (the
// deepest colour wins), else from the nearest other size scaled smoothly; the small one from a 16x16 image
// of the file when it has one, else from a smooth copy of the nearest other size.
// Throws kivak::Error "ファイル %s は開けません" when the file cannot be read (the path is native, e.g. from
// QFile::encodeName) and "アイコンイメージが不正です" when its bytes are not a usable icon.
LoadedIcon loadIconFile(const std::string& nativePath);
LoadedIcon loadIconBytes(std::string_view bytes);

} // namespace kivak::ui
