// Where a fridge that would be lost off the screens goes: a pure rule over the screens' available areas.
#include <QList>
#include <QRect>
#include <gtest/gtest.h>

#include "ui/platform/screen_place.h"

namespace kivak::ui {
namespace {

// Gives nearestWholePlace a fridge-sized rectangle and a list of screen areas, and compares the
// top-left corner it returns with the expected one. Each row of the table is one situation, from a
// fridge already whole on a screen to an empty screen list, where the place comes back as it was.
TEST(NearestWholePlace, LeavesAWholeFridgeAloneAndBringsAnyOtherWholeOntoTheNearestScreen) {
    // This size sets the last whole place: on 800 by 600 that is x = 800 - 52 = 748 and y = 600 -
    // 77 = 523.
    const QSize fridge(52, 77);
    const QRect small(0, 0, 800, 600);
    // From (700, 650) this screen is reached by moving 100 right, the small one only by moving 127
    // up.
    const QRect bigRight(800, 0, 1024, 768);
    const QRect leftOfPrimary(-1280, 0, 1280, 1024);
    const QRect belowPanel(0, 24, 800, 576);
    const struct {
        const char* name;
        QPoint place;
        QList<QRect> screens;
        QPoint expected;
    } cases[] = {
        {"whole on the screen", {600, 400}, {small}, {600, 400}},
        {"touching the bottom-right corner", {748, 523}, {small}, {748, 523}},
        {"a monitor unplugged: off the right and the bottom", {1200, 900}, {small}, {748, 523}},
        {"off the left and the top", {-20, -30}, {small}, {0, 0}},
        {"one pixel off the right", {749, 100}, {small}, {748, 100}},
        {"far off the bottom only", {300, 5000}, {small}, {300, 523}},
        {"under a top panel", {10, 0}, {belowPanel}, {10, 24}},
        {"across two screens, nothing off", {780, 100}, {small, bigRight}, {780, 100}},
        {"off the taller screen's bottom", {900, 740}, {small, bigRight}, {900, 691}},
        {"below the shorter screen: the nearer screen is the taller one", {700, 650}, {small, bigRight}, {800, 650}},
        {"below the shorter screen, nearer its own edge", {300, 560}, {small, bigRight}, {300, 523}},
        {"a screen left of the primary", {-1300, 500}, {small, leftOfPrimary}, {-1280, 500}},
        {"a screen smaller than the fridge keeps its top-left corner", {-5, -5}, {QRect(0, 0, 40, 40)}, {0, 0}},
        {"no screen at all", {1200, 900}, {}, {1200, 900}},
    };
    for (const auto& c : cases) {
        // Names the failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nearestWholePlace(QRect(c.place, fridge), c.screens), c.expected);
    }
}

} // namespace
} // namespace kivak::ui
