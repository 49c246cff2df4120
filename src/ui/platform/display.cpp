#include "ui/platform/display.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstring>

namespace kivak::ui {

void preferXcbOnXWayland(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    // The list lets Qt still come up on Wayland should the X server refuse the connection.
    if (inWaylandSession()) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

bool inWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
}

} // namespace kivak::ui
