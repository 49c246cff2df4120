#pragma once
// The program's own small pictures (the fridge, its icon, the food list's status balls and toolbar glyphs) and
// the bridge between the core's images and Qt's.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

#include "core/model/model.h"

namespace kivak::ui {

// kivak::Image holds non-premultiplied 0xAARRGGBB pixels, which is QImage::Format_ARGB32 exactly.
QImage toQImage(const kivak::Image& image);
kivak::Image fromQImage(const QImage& image);

// One of the program's own XPM pictures by its file name in resources/ ("fridge.xpm"); a null image for any other.
QImage builtInImage(const char* name);

// The status balls by status index: 0 fresh (cyan), 1 near (yellow), 2 expired (red); 16x16 on a
// transparent background. Any other index (-1 = no status) gives a null image or pixmap.
inline constexpr int kStatusBallCount = 3;
inline constexpr int kStatusBallSize = 16;
QImage statusBallImage(int index);
QPixmap statusBall(int index); // cached

// The fridge picture (50x75) for a screen of the given device pixel ratio: enlarged pixel by pixel to the nearest
// whole factor (at least 1) and marked with that factor, so that pixel art stays crisp on a HiDPI screen.
QPixmap fridgePicture(qreal devicePixelRatio);

// The toolbar buttons' pictures. DelIconBtn shows the same pictures as DelBtn.
enum class ToolbarGlyph { AddBtn, DelBtn, EditBtn, AddIconBtn, DelIconBtn };
// The glyph's own size: 24x24 for AddBtn, 16x16 for DelBtn, EditBtn and DelIconBtn, 14x14 for AddIconBtn.
QSize toolbarGlyphSize(ToolbarGlyph which);
// The picture shown while the button is enabled, and the one shown while it is disabled.
QPixmap toolbarGlyphPixmap(ToolbarGlyph which, bool enabled = true);
// Both pictures in one icon (QIcon::Normal and QIcon::Disabled), ready for a tool button.
QIcon toolbarGlyph(ToolbarGlyph which);

} // namespace kivak::ui
