#pragma once
// What the fridge needs of the desktop beyond plain Qt: the X11 taskbar hint, the end of the session, the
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

// "ＭＳ Ｐゴシック" stands for the Japanese UI font; where it is missing IPA P Gothic takes its place.
inline const QString kJapaneseUiFamily = QStringLiteral("ＭＳ Ｐゴシック");
void installFontSubstitutes();
// The forms' font: "ＭＳ Ｐゴシック", 12 pixels high.
QFont japaneseUiFont();

// The refrigerator icon, 32x32 and 16x16.
QIcon applicationIcon();

// Keeps a window off the taskbar on X11 (_NET_WM_STATE_SKIP_TASKBAR); both do nothing elsewhere. The
// first writes the state into the window before it is mapped, so the window manager sees it from the
// start; the second asks the window manager again once the window is mapped, for managers that rewrite
// the state on mapping.
void setSkipTaskbarBeforeMapping(QWidget* window);
void requestSkipTaskbar(QWidget* window);

// When the desktop session asks whether it may end, `save` runs; the shutdown is cancelled when it returns
// false.
void onSessionEnd(QObject* context, std::function<bool()> save);

} // namespace kivak::ui
