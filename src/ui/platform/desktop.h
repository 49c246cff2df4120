#pragma once
// What the fridge needs of the desktop beyond plain Qt: the X11 desktop hints, the end of the session, the
// Japanese UI font, the application icon and the choice of display platform.
#include <QFont>
#include <QIcon>
#include <QObject>
#include <functional>

class QWidget;

namespace kivak::ui {

// Before QApplication exists: on a Wayland desktop that also offers X11 (XWayland) use X11, since only
// there may a program place its own window. A platform the user chose (QT_QPA_PLATFORM, -platform) wins.
void preferXcbOnXWayland(int argc, char** argv);
// Whether the program runs under a Wayland compositor, natively or as an X11 client of XWayland.
bool inWaylandSession();

// "ＭＳ Ｐゴシック" stands for the Japanese UI font; where it is missing IPA P Gothic takes its place.
inline const QString kJapaneseUiFamily = QStringLiteral("ＭＳ Ｐゴシック");
void installFontSubstitutes();
// Qt's own texts (standard buttons, the file dialog, the calendar) in Japanese, where Qt's translations are
// installed. Call once the application object exists.
void installQtTranslation();
// The forms' font: "ＭＳ Ｐゴシック", 12 pixels high.
QFont japaneseUiFont();

// The refrigerator icon, 32x32 and 16x16.
QIcon applicationIcon();

// Keeps a window off the taskbar and the pager and on every workspace on X11 (_NET_WM_STATE_SKIP_TASKBAR,
// _NET_WM_STATE_SKIP_PAGER, _NET_WM_STATE_STICKY, _NET_WM_DESKTOP all); both do nothing elsewhere. The first
// writes the hints into the window before it is mapped, so the window manager sees them from the start; the
// second asks the window manager again once the window is mapped, for managers that rewrite them on mapping.
void setDesktopHintsBeforeMapping(QWidget* window);
void requestDesktopHints(QWidget* window);

// When the desktop session asks whether it may end, `save` runs; the shutdown is cancelled when it returns
// false.
void onSessionEnd(QObject* context, std::function<bool()> save);

} // namespace kivak::ui
