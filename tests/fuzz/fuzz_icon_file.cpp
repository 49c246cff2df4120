// Icon files as the user picks them: any bytes must end in an icon or in the program's error, never in a
// crash or an allocation the bytes do not justify.
#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

#include "IconFile.h"
#include "core/error.h"

namespace {
// Qt's PNG reader complains about every damaged image; the fuzzer's output stays readable without that.
const bool quiet = (qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}), true);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)quiet;
    try {
        kivak::ui::LoadedIcon icon =
            kivak::ui::loadIconBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        if (icon.large.pixels.size() != 32 * 32 || icon.small.pixels.size() != 16 * 16) __builtin_trap();
    } catch (const kivak::Error&) {
    }
    return 0;
}
