#include "ui/platform/icon_loader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <optional>

#include "core/formats/icon_file.h"
#include "core/system/files.h"
#include "ui/platform/pixmaps.h"

// The core reads the file and chooses its images; what is left here needs Qt: PNG images and smooth scaling.

namespace kivak::ui {

namespace {

std::optional<kivak::Image> decodePng(const icon_file::ImageEntry& png) {
    QByteArray bytes = QByteArray::fromRawData(png.bytes.data(), static_cast<qsizetype>(png.bytes.size()));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image)) return std::nullopt;
    return fromQImage(image);
}

kivak::Image scaledTo(const kivak::Image& image, int side) {
    if (image.width == side && image.height == side) return image;
    // Icons fill their cell as Windows draws them: stretched, whatever their proportions.
    kivak::Image result =
        fromQImage(toQImage(image).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    icon_file::clearTransparentColours(result);
    return result;
}

} // namespace

LoadedIcon loadIconBytes(std::string_view bytes) {
    icon_file::BestImages best = icon_file::readBestImages(bytes, decodePng);
    return {scaledTo(best.large, icon_file::kLargeSide), scaledTo(best.small, icon_file::kSmallSide)};
}

LoadedIcon loadIconFile(const std::string& nativePath) {
    return loadIconBytes(readWholeFile(nativePath, kivak::kIconFileLimit));
}

} // namespace kivak::ui
