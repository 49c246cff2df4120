#pragma once
// What the fridge needs of the desktop beyond plain Qt: the X11 desktop hints, the end of the session, the
// Japanese UI font, the application icon and the choice of display platform.
#include <QFont>
#include <QIcon>
#include <QKeyCombination>
#include <QObject>
#include <functional>

class QWidget;

namespace kivak::ui {

// Before QApplication exists: on a Wayland desktop that also offers X11 (XWayland) use X11, since only
// there may a program place its own window. A platform the user chose (QT_QPA_PLATFORM, -platform) wins.
void preferXcbOnXWayland(int argc, char** argv);
// Whether the program runs under a Wayland compositor, natively or as an X11 client of XWayland.
bool inWaylandSession();

// "ＭＳ Ｐゴシック" stands for the Japanese UI font; where it is missing IPA P Gothic takes its place. Once the
// application object exists, installFontSubstitutes also makes that font the application's, so that menus,
// tooltips and message boxes share the windows' family.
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

// Brings the window the user can work in to the front: the open modal window (the food list, the entry dialog, a
// message box), or `fallback` when none is open. A minimised one comes back first; then it is raised and
// activated.
void bringToFront(QWidget* fallback);

// Asks the window manager to offer no minimise and no maximise button on a modal window, through Qt's window
// flags and, on X11, the Motif hints (_MOTIF_WM_HINTS) written before each mapping. Call before it is shown.
void offerOnlyClose(QWidget* window);

// Qt drops the input of a window that a modal window blocks, so a modal window that was minimised would leave
// that window dead. `blocked` runs when the user clicks `window` with any button, or presses `shortcut` in
// it, while a modal window blocks it. X11 only; elsewhere it does nothing.
void onInputWhileBlocked(QWidget* window, QKeyCombination shortcut, std::function<void()> blocked);

// When the desktop session asks whether it may end, `save` runs; the shutdown is cancelled when it returns
// false.
void onSessionEnd(QObject* context, std::function<bool()> save);

} // namespace kivak::ui
