#pragma once
// A window that is the program's only presence on the desktop (the fridge) must never be lost off the screens:
// a monitor unplugged or a lower resolution would otherwise leave a few pixels of it, or none, at every start.
#include <QList>
#include <QPoint>
#include <QRect>
#include <functional>

class QWidget;

namespace kivak::ui {

// The window's place when no part of it is off the screens' available areas taken together (or there is no
// screen at all); otherwise the nearest place where it is whole on one of them. Where a screen is smaller than
// the window, its top-left corner is on that screen.
QPoint nearestWholePlace(const QRect& window, const QList<QRect>& availableAreas);

// Whether the window, at that place and size, is whole on the screens as they are now.
bool wholeOnScreens(const QRect& window);
// nearestWholePlace on the screens as they are now.
QPoint nearestWholePlaceOnScreens(const QRect& window);

// Moves the undecorated window to the place nearest the one it was given (`chosen`, asked anew each time) where it
// is whole, now and again whenever a screen comes, goes or changes its available area: a screen that comes back
// brings the window back to its chosen place.
void keepWholeOnScreens(QWidget* window, std::function<QPoint()> chosen);

} // namespace kivak::ui
