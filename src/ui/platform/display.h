#pragma once
// Which display platform the program runs on.

namespace kivak::ui {

// Before QApplication exists: on a Wayland desktop that also offers X11 (XWayland) use X11, since only
// there may a program place its own window. A platform the user chose (QT_QPA_PLATFORM, -platform) wins.
void preferXcbOnXWayland(int argc, char** argv);
// Whether the program runs under a Wayland compositor, natively or as an X11 client of XWayland.
bool inWaylandSession();

} // namespace kivak::ui
