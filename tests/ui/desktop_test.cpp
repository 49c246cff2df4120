// The desktop glue: termination signals through the event loop, the choice of display platform and the
// Japanese UI font.
#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "test_support.h"
#include "ui/platform/app_services.h"
#include "ui/platform/display.h"
#include "ui/platform/ending.h"
#include "ui/platform/look.h"

namespace kivak::ui {
namespace {

TEST(TerminationSignals, ArriveThroughTheEventLoopAndStayCaughtToTheEnd) {
    // The order matters: the last loop compares what the later watcher hears with this array,
    // entry by entry.
    const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    {
        TerminationSignals watcher;
        QSignalSpy spy(&watcher, &TerminationSignals::received);
        for (int signalNumber : kSignals) {
            ::raise(signalNumber);
            // Nothing happens inside the handler itself: the program hears of it from its event loop.
            EXPECT_TRUE(spy.isEmpty());
            ASSERT_TRUE(spy.wait(2000));
            // Taking the entry out leaves the spy empty again, which the next round's check before
            // the wait relies on.
            EXPECT_EQ(spy.takeLast().at(0).toInt(), signalNumber);
        }
    }
    // With the watcher gone the signals stay caught: one that comes while the program ends cannot cut a normal
    // end short. A later watcher still hears of them.
    for (int signalNumber : kSignals)
        ::raise(signalNumber);
    // All three signals were raised while no watcher existed, so they have to be kept until this
    // one's event loop runs.
    TerminationSignals later;
    QSignalSpy spy(&later, &TerminationSignals::received);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 3; }, 2000));
    // Only the last three entries count, and they must come in the order raised. With exactly
    // three in the spy the indexes are 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(spy.at(spy.size() - 3 + i).at(0).toInt(), kSignals[i]);
}

// Remembers the named environment variables when built and puts them back when destroyed, so a
// test may change them freely without upsetting the tests after it. It keeps the name pointers and
// not copies, so the names must outlive it; string literals do.
class Environment {
public:
    explicit Environment(std::vector<const char*> names) {
        for (const char* name : names)
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    // A variable that was unset is removed again and not set to an empty text, which is why the
    // flag is kept beside the value.
    ~Environment() {
        for (const auto& [name, set, value] : saved_)
            set ? qputenv(name, value) : qunsetenv(name);
    }
    // A null value removes the variable, so a case table can say "not set" with nullptr.
    static void set(const char* name, const char* value) { value ? qputenv(name, value) : qunsetenv(name); }

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};

TEST(PreferXcbOnXWayland, ChoosesX11OnlyOnAWaylandDesktopThatOffersItAndOnlyWhenTheUserDidNotChoose) {
    // A null in the four variables' columns means the variable is unset. A null platform means
    // that QT_QPA_PLATFORM must still be unset after the call, as in the -platform rows, where the
    // choice stays on the command line alone.
    const struct {
        const char* name;
        const char* wayland;
        const char* session;
        const char* display;
        const char* chosen;
        std::vector<const char*> arguments;
        const char* platform;
    } cases[] = {
        {"Wayland with XWayland", "wayland-0", nullptr, ":0", nullptr, {}, "xcb;wayland"},
        {"Wayland session type only", nullptr, "wayland", ":0", nullptr, {}, "xcb;wayland"},
        {"Wayland without X11", "wayland-0", "wayland", nullptr, nullptr, {}, nullptr},
        {"plain X11", nullptr, "x11", ":0", nullptr, {}, nullptr},
        {"the user's platform wins", "wayland-0", nullptr, ":0", "wayland", {}, "wayland"},
        {"the user's -platform wins", "wayland-0", nullptr, ":0", nullptr, {"-platform", "wayland"}, nullptr},
        {"the user's --platform wins", "wayland-0", nullptr, ":0", nullptr, {"--platform", "wayland"}, nullptr},
    };
    // Built before the first change and destroyed after the last case, so the real desktop's
    // values come back even if a check fails.
    Environment saved({"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY", "QT_QPA_PLATFORM"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Environment::set("WAYLAND_DISPLAY", c.wayland);
        Environment::set("XDG_SESSION_TYPE", c.session);
        Environment::set("DISPLAY", c.display);
        Environment::set("QT_QPA_PLATFORM", c.chosen);
        // The program's name takes the first place, as in a real argv, so the case's arguments
        // start at index 1. The const is cast away only to fit the parameter's type.
        std::vector<char*> argv = {const_cast<char*>("kivak")};
        for (const char* argument : c.arguments)
            argv.push_back(const_cast<char*>(argument));
        preferXcbOnXWayland(int(argv.size()), argv.data());
        // Asked apart from the value, because qgetenv gives an empty array both for an unset
        // variable and for an empty one.
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), c.platform != nullptr);
        if (c.platform) {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.platform));
        }
    }
}

TEST(JapaneseUiFont, IsTwelvePixelsAndFallsBackToIpaPGothic) {
    // The substitutes have to be in place before the family is looked up, or the list read below
    // would have no first entry.
    installFontSubstitutes();
    const QFont font = japaneseUiFont();
    EXPECT_EQ(font.family(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_EQ(QFont::substitutes("ＭＳ Ｐゴシック").value(0).toLower(), "ipapgothic");
    if (QFontDatabase::hasFamily("ＭＳ Ｐゴシック") || !QFontDatabase::hasFamily("IPAPGothic"))
        GTEST_SKIP() << "the machine has the original font, or no IPA P Gothic to stand in for it";
    // QFont only repeats the family that was asked for; QFontInfo tells which one the system
    // really matched.
    EXPECT_EQ(QFontInfo(font).family(), "IPAPGothic");
}

TEST(MessageBoxes, HaveTheirCaptionIconAndOneOkAndTheOwnerlessOnesStandInTheMiddleOfTheScreen) {
    QWidget owner;
    const struct {
        const char* name;
        std::function<void()> show;
        QString title;
        QMessageBox::Icon icon;
        bool centred;
    } cases[] = {
        {"plain message", [] { dialogs().showMessage("one\ntwo"); }, "Zumelto", QMessageBox::NoIcon, true},
        {"exception report", [] { dialogs().showExceptionReport("one\ntwo"); }, "Zumelto", QMessageBox::Critical, true},
        {"error dialog", [&] { dialogs().showErrorDialog("one\ntwo", &owner); }, "エラー", QMessageBox::Critical,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox* shown = nullptr;
        QRect geometry;
        // The timer is set before the box is shown, because showing it blocks in an event loop of
        // its own. The lambda runs inside that loop, looks at the box and presses its button.
        QTimer::singleShot(0, [&] {
            shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without a message box the pointer stays null, and the check after the call reports
            // it.
            if (!shown) return;
            geometry = shown->geometry();
            EXPECT_EQ(shown->windowTitle(), c.title);
            EXPECT_EQ(shown->icon(), c.icon);
            EXPECT_EQ(shown->text(), "one\ntwo");
            EXPECT_EQ(shown->textFormat(), Qt::PlainText);
            ASSERT_EQ(shown->buttons().size(), 1);
            EXPECT_EQ(shown->standardButton(shown->buttons()[0]), QMessageBox::Ok);
            // The press ends the box's loop, which lets the call below return.
            shown->buttons()[0]->click();
        });
        c.show();
        // From here on the pointer is only compared with null, since the box may be gone; its
        // position was copied while it was still up.
        ASSERT_NE(shown, nullptr);
        if (c.centred) {
            // The two centres may differ by two pixels in all, across and down together, which
            // leaves room for rounding of odd sizes.
            const QPoint offset = geometry.center() - QGuiApplication::primaryScreen()->geometry().center();
            EXPECT_LE(offset.manhattanLength(), 2) << geometry.x() << "," << geometry.y();
        }
    }
}

TEST(MessageBoxes, KeepEachLineWholeWhereQtWouldWrapIt) {
    // Wider than the 500 pixels or half screen at which Qt starts wrapping, narrower than the screen.
    const QString text = QStringLiteral("Zumelto Ver " KIVAK_VERSION "\n") + QString(36, QChar(0x51B7));
    int lines = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // The height the label needs at its present width, divided by the height of one line,
        // gives the lines shown. The text has one line break, so 2 means both lines are whole and
        // 3 would mean one was wrapped. Without a label the count stays 0 and the test fails.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            lines = label->heightForWidth(label->width()) / label->fontMetrics().lineSpacing();
        box->buttons()[0]->click();
    });
    // Guards the test itself: if the second line were not wider than Qt's limit, nothing would
    // wrap anyway and the count below would prove nothing.
    ASSERT_GT(QFontMetrics(QApplication::font()).horizontalAdvance(text.section('\n', 1)),
              std::min(500, QGuiApplication::primaryScreen()->geometry().width() / 2));
    dialogs().showMessage(text);
    EXPECT_EQ(lines, 2);
}

} // namespace
} // namespace kivak::ui
