#pragma once
// What the windows ask of the window manager beyond plain Qt: the fridge's desktop hints, a window brought to the
// front, and modal windows that offer only a close button.
class QWidget;

namespace kivak::ui {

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

} // namespace kivak::ui
