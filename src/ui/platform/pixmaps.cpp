/*
 * Turns the compiled-in XPM data into Qt images, pixmaps and icons, and copies pixels between the
 * core's images and Qt's. A picture's name is the key throughout: it finds the XPM data in one
 * table, and with a prefix it names the finished pixmap in Qt's application-wide cache. Status
 * balls and toolbar glyphs first map an index or enumerator to such a name. The fridge picture
 * bypasses the cache because it is scaled for each request.
 */
#include "ui/platform/pixmaps.h"

#include <QPixmapCache>
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>

// XPM pictures are C source.
#include "../../../resources/ball_expired.xpm"
#include "../../../resources/ball_fresh.xpm"
#include "../../../resources/ball_near.xpm"
#include "../../../resources/fridge.xpm"
#include "../../../resources/glyph_add_food.xpm"
#include "../../../resources/glyph_add_icon.xpm"
#include "../../../resources/glyph_delete.xpm"
#include "../../../resources/glyph_delete_disabled.xpm"
#include "../../../resources/glyph_edit.xpm"
#include "../../../resources/glyph_edit_disabled.xpm"
#include "../../../resources/kivak16.xpm"
#include "../../../resources/kivak32.xpm"

namespace {

struct BuiltInPicture {
    const char* name;
    const char* const* xpm;
};

const BuiltInPicture kBuiltInPictures[] = {
    {"fridge.xpm", fridge_xpm},
    {"kivak32.xpm", kivak32_xpm},
    {"kivak16.xpm", kivak16_xpm},
    {"ball_fresh.xpm", ball_fresh},
    {"ball_near.xpm", ball_near},
    {"ball_expired.xpm", ball_expired},
    {"glyph_add_food.xpm", glyph_add_food},
    {"glyph_delete.xpm", glyph_delete},
    {"glyph_delete_disabled.xpm", glyph_delete_disabled},
    {"glyph_edit.xpm", glyph_edit},
    {"glyph_edit_disabled.xpm", glyph_edit_disabled},
    {"glyph_add_icon.xpm", glyph_add_icon},
};

} // namespace

namespace kivak::ui {

QImage toQImage(const kivak::Image& image) {
    // The row copies below rely on the pixel count matching the dimensions. Both factors are
    // widened before multiplying, so large dimensions cannot overflow int.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return {};
    QImage result(image.width, image.height, QImage::Format_ARGB32);
    // QImage reports a failed allocation as a null image, whose rows must not be written.
    if (result.isNull()) return {};
    for (int y = 0; y < image.height; ++y)
        std::memcpy(result.scanLine(y), image.pixels.data() + static_cast<size_t>(y) * image.width,
                    static_cast<size_t>(image.width) * sizeof(uint32_t));
    return result;
}

kivak::Image fromQImage(const QImage& image) {
    kivak::Image result;
    if (image.isNull()) return result;
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    result.width = argb.width();
    result.height = argb.height();
    result.pixels.resize(static_cast<size_t>(result.width) * static_cast<size_t>(result.height));
    // Copied row by row because an image already in ARGB32 comes back from the conversion
    // unchanged, and its rows may be longer than width * 4 bytes.
    for (int y = 0; y < result.height; ++y)
        std::memcpy(result.pixels.data() + static_cast<size_t>(y) * result.width, argb.constScanLine(y),
                    static_cast<size_t>(result.width) * sizeof(uint32_t));
    return result;
}

QImage builtInImage(const char* name) {
    // Built in as data: a picture read by name goes through Qt's image reader, which lists the image-format
    // plugins and, unless told not to guess, loads every one of them (and libjpeg) at start-up.
    for (const BuiltInPicture& picture : kBuiltInPictures)
        if (std::strcmp(picture.name, name) == 0) return QImage(picture.xpm);
    return {};
}

namespace {

// An XPM with few colours loads as an indexed image, so it is converted to give callers one pixel
// format. An unknown name stays a null image through the conversion.
QImage resourceImage(const char* name) {
    return builtInImage(name).convertToFormat(QImage::Format_ARGB32);
}

// Needs the application object, as pixmaps do. The cache may evict an entry at any time, so a miss
// simply builds the picture again.
QPixmap cachedPixmap(const char* name) {
    QString key = QStringLiteral("kivak:") + QLatin1String(name);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(resourceImage(name));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

} // namespace

QPixmap fridgePicture(qreal devicePixelRatio) {
    // Rounds to a whole factor: 1.25 gives 1, 1.5 gives 2, and 0.4 would give 0 but is raised to
    // 1.
    const int factor = std::max(1, qRound(devicePixelRatio));
    const QImage picture = resourceImage("fridge.xpm");
    QPixmap pixmap =
        QPixmap::fromImage(picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // With factor 2 the pixmap has 100x150 pixels but still takes up 50x75 in layouts.
    pixmap.setDevicePixelRatio(factor);
    return pixmap;
}

namespace {

// The position is the status index. Raising the count without adding a name here would leave a
// null pointer in the array.
constexpr std::array<const char*, kStatusBallCount> kBallFiles = {"ball_fresh.xpm", "ball_near.xpm",
                                                                  "ball_expired.xpm"};

struct GlyphFiles {
    const char* enabled;
    const char* disabled; // nullptr: Qt derives the disabled look from the enabled picture
};

GlyphFiles glyphFiles(ToolbarGlyph which) {
    switch (which) {
    case ToolbarGlyph::AddBtn:
        return {"glyph_add_food.xpm", nullptr};
    case ToolbarGlyph::DelBtn:
    case ToolbarGlyph::DelIconBtn:
        return {"glyph_delete.xpm", "glyph_delete_disabled.xpm"};
    case ToolbarGlyph::EditBtn:
        return {"glyph_edit.xpm", "glyph_edit_disabled.xpm"};
    case ToolbarGlyph::AddIconBtn:
        return {"glyph_add_icon.xpm", nullptr};
    }
    // Every enumerator returns above, so only a value outside the enum gets here.
    return {"glyph_add_icon.xpm", nullptr};
}

} // namespace

QImage statusBallImage(int index) {
    if (index < 0 || index >= kStatusBallCount) return {};
    return resourceImage(kBallFiles[static_cast<size_t>(index)]);
}

QPixmap statusBall(int index) {
    if (index < 0 || index >= kStatusBallCount) return {};
    return cachedPixmap(kBallFiles[static_cast<size_t>(index)]);
}

QSize toolbarGlyphSize(ToolbarGlyph which) {
    switch (which) {
    case ToolbarGlyph::AddBtn:
        return {24, 24};
    case ToolbarGlyph::AddIconBtn:
        return {14, 14};
    // A new glyph of another size needs its own case, or it silently counts as 16x16.
    default:
        return {16, 16};
    }
}

QPixmap toolbarGlyphPixmap(ToolbarGlyph which, bool enabled) {
    GlyphFiles files = glyphFiles(which);
    if (enabled) return cachedPixmap(files.enabled);
    if (files.disabled) return cachedPixmap(files.disabled);
    // With no disabled picture, QIcon greys the enabled one; AddBtn, for example, is requested at
    // 24x24.
    QIcon icon(cachedPixmap(files.enabled));
    return icon.pixmap(toolbarGlyphSize(which), QIcon::Disabled);
}

QIcon toolbarGlyph(ToolbarGlyph which) {
    GlyphFiles files = glyphFiles(which);
    QIcon icon;
    icon.addPixmap(cachedPixmap(files.enabled), QIcon::Normal);
    // Left out when there is no such picture, so that QIcon derives the disabled look itself when
    // it is drawn.
    if (files.disabled) icon.addPixmap(cachedPixmap(files.disabled), QIcon::Disabled);
    return icon;
}

} // namespace kivak::ui
