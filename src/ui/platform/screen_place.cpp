#include "ui/platform/screen_place.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace kivak::ui {

QPoint nearestWholePlace(const QRect& window, const QList<QRect>& availableAreas) {
    QRegion uncovered(window);
    for (const QRect& area : availableAreas)
        uncovered -= area;
    if (availableAreas.isEmpty() || uncovered.isEmpty()) return window.topLeft();
    QPoint best = window.topLeft();
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect& area : availableAreas) {
        if (area.isEmpty()) continue;
        // Right and bottom first, so that an area smaller than the window keeps its top-left corner.
        const int x = std::max(std::min(window.x(), area.x() + area.width() - window.width()), area.x());
        const int y = std::max(std::min(window.y(), area.y() + area.height() - window.height()), area.y());
        const qint64 dx = qint64(x) - window.x(), dy = qint64(y) - window.y();
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = QPoint(x, y);
        }
    }
    return best;
}

namespace {

QList<QRect> availableAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

// The window's own area as the X server reports it, not its frame: Qt asks the window manager for the frame's
// margins, and while the window manager rearranges its frames after a screen change the answer can be nonsense
// (a 1x1 frame once put the fridge on the screen's last pixel). The window is undecorated anyway.
void moveWhole(QWidget* window, const QPoint& chosen) {
    const QRect area = window->geometry();
    const QPoint place = nearestWholePlace(QRect(chosen, area.size()), availableAreas());
    if (place != area.topLeft()) window->setGeometry(QRect(place, area.size()));
}

} // namespace

bool wholeOnScreens(const QRect& window) {
    return nearestWholePlaceOnScreens(window) == window.topLeft();
}

QPoint nearestWholePlaceOnScreens(const QRect& window) {
    return nearestWholePlace(window, availableAreas());
}

void keepWholeOnScreens(QWidget* window, std::function<QPoint()> chosen) {
    moveWhole(window, chosen());
    // After the change has settled: the window system moves windows off a screen that went away by itself. The
    // window is the context of every connection, so nothing runs once it is gone.
    const auto later = [window, chosen] {
        QTimer::singleShot(0, window, [window, chosen] { moveWhole(window, chosen()); });
    };
    const auto watch = [window, later](QScreen* screen) {
        QObject::connect(screen, &QScreen::availableGeometryChanged, window, later);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, window, [watch, later](QScreen* screen) {
        watch(screen);
        later();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, window, later);
}

} // namespace kivak::ui
