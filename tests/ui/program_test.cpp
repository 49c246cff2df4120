// The program as one object: its ways out from the menu, the session's end, the session manager's "die" and the
// termination signals, each saving both files once, or the rescue copy where nobody can answer a box.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMoveEvent>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "core/food_store.h"
#include "test_support.h"
#include "ui/document/fridge_document.h"
#include "ui/platform/instance_lock.h"
#include "ui/program/program.h"
#include "ui/windows/food_list_window.h"
#include "ui/windows/fridge_window.h"

namespace kivak::test {
namespace {

class ProgramTest : public TempDirTest {
protected:
    std::unique_ptr<ui::Program> program;

    void TearDown() override {
        program.reset();
        TempDirTest::TearDown();
    }
    ui::Program& startProgram() {
        program.reset();
        program = std::make_unique<ui::Program>(std::make_unique<ui::InstanceLock>(
            std::vector<std::string>{QDir(dir.path()).absolutePath().toStdString()}));
        program->start();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&program->fridge()));
        return *program;
    }
    // Where the user drags the fridge to: the window moves, and the document hears of it as it moves.
    void moveFridge(QPoint to) { program->fridge().move(to); }
    QString settingsPath() const { return filePath("Kivak.ini"); }
    std::string storeBytes() const { return writeFoodStore(program->document().contents()); }
};

TEST_F(ProgramTest, EndingFromTheMenuSavesThePositionIntoTheSettingsFileAndThenTheFoodStore) {
    const struct {
        const char* name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"no file", {}, "Left=123\r\nTop=-45\r\n"},
        {"other lines keep their place, names are respelt", "DefFood0=milk\r\nleft=10\r\n\r\nTOP=20\r\nx\r\n",
         "DefFood0=milk\r\nLeft=123\r\n\r\nTop=-45\r\nx\r\n"},
        {"missing entries are appended", "DefFood0=milk\r\n", "DefFood0=milk\r\nLeft=123\r\nTop=-45\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        QFile::remove(filePath("Foods.kvk"));
        if (!c.before.isNull()) writeFile("Kivak.ini", c.before);
        startProgram();
        recorder.clear(); // a file without a position was reported on reading; that is not the point here
        moveFridge({123, -45});
        program->fridge().exitAction->trigger();
        EXPECT_EQ(readFile("Kivak.ini"), c.after);
        EXPECT_TRUE(fileExists("Foods.kvk"));
        EXPECT_EQ(program->phase(), ui::Program::Phase::Ending);
        EXPECT_EQ(recorder.boxes, std::vector<RecordedBox>{});
        program.reset();
    }
}

TEST_F(ProgramTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheFridgeStays) {
    startProgram();
    moveFridge({7, 8});
    ASSERT_TRUE(QDir(dir.path()).mkdir("Kivak.ini"));

    // The window system's close request is the menu's "終了(&X)".
    EXPECT_FALSE(program->fridge().close());
    EXPECT_TRUE(program->fridge().isVisible());
    EXPECT_EQ(program->phase(), ui::Program::Phase::Running);
    EXPECT_EQ(recorder.reports(), QStringList{"ファイル " + settingsPath() + " を作成できません."});
    // A failed settings file skips the food store.
    EXPECT_FALSE(fileExists("Foods.kvk"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});

    // The user can try again once the obstacle is gone.
    ASSERT_TRUE(QDir(dir.path()).rmdir("Kivak.ini"));
    program->fridge().exitAction->trigger();
    EXPECT_EQ(readFile("Kivak.ini"), "Left=7\r\nTop=8\r\n");
    EXPECT_TRUE(fileExists("Foods.kvk"));
    EXPECT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(program->phase(), ui::Program::Phase::Ending);
}

TEST_F(ProgramTest, EndOfSessionSavesWithoutEndingAndAnswersWhetherItMayEnd) {
    startProgram();
    moveFridge({3, 4});
    EXPECT_TRUE(program->saveForSessionEnd());
    EXPECT_EQ(readFile("Kivak.ini"), "Left=3\r\nTop=4\r\n");
    EXPECT_TRUE(fileExists("Foods.kvk"));
    EXPECT_TRUE(program->fridge().isVisible());
    EXPECT_EQ(program->phase(), ui::Program::Phase::Running);

    QFile::remove(settingsPath());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Kivak.ini"));
    EXPECT_FALSE(program->saveForSessionEnd());
    EXPECT_EQ(recorder.reports().size(), 1);
    EXPECT_TRUE(program->fridge().isVisible());
    EXPECT_EQ(program->phase(), ui::Program::Phase::Running);
}

TEST_F(ProgramTest, TheSessionManagersDieAndTheSignalsSaveBothFilesOnceWithoutABox) {
    const struct {
        const char* name;
        std::function<void()> end;
    } ways[] = {
        // What Qt makes of the session manager's "die", with or without a save-yourself before it.
        {"die",
         [] {
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(qApp, &quit);
         }},
        {"SIGTERM", [] { std::raise(SIGTERM); }},
        {"SIGHUP", [] { std::raise(SIGHUP); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QFile::remove(settingsPath());
        QFile::remove(filePath("Foods.kvk"));
        startProgram();
        recorder.clear();
        moveFridge({31, 41});
        program->document().addFood(-1, {"milk", 45000.0, -1.0, ""});
        way.end();
        ASSERT_TRUE(QTest::qWaitFor([&] { return program->phase() == ui::Program::Phase::Ending; }));
        EXPECT_EQ(readFile("Kivak.ini"), "Left=31\r\nTop=41\r\n");
        EXPECT_EQ(readFile("Foods.kvk").toStdString(), storeBytes());

        // Ending, nothing is written twice and nothing asks: a later change, a later signal, a dialog's own save.
        QFile::remove(settingsPath());
        QFile::remove(filePath("Foods.kvk"));
        program->document().addToNameHistory("tea");
        for (int i = 0; i < 20; ++i)
            std::raise(SIGTERM);
        QTest::qWait(50);
        program->document().saveNameHistory();
        program->fridge().exitAction->trigger();
        EXPECT_TRUE(program->saveForSessionEnd());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
        EXPECT_EQ(recorder.boxes, std::vector<RecordedBox>{});
        program.reset();
    }
}

TEST_F(ProgramTest, WhereNobodyCanAnswerAFailedSaveWritesTheRescueCopyAndEndsWithStatusOne) {
    // Forked as it stands: the child has this test's folder and the parent reads what it left.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString rescueHome = filePath("data");
    EXPECT_EXIT(
        {
            ::setenv("XDG_DATA_HOME", rescueHome.toLocal8Bit().constData(), 1);
            startProgram();
            moveFridge({5, 6});
            QDir(dir.path()).mkdir("Kivak.ini");
            std::raise(SIGTERM);
            QTest::qWait(5000);
        },
        testing::ExitedWithCode(1), "");
    const QStringList rescues = QDir(rescueHome + "/Zumelto/rescue").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(rescues.size(), 1);
    QFile settings(rescueHome + "/Zumelto/rescue/" + rescues[0] + "/Kivak.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), "Left=5\r\nTop=6\r\n");
    EXPECT_TRUE(QFile::exists(rescueHome + "/Zumelto/rescue/" + rescues[0] + "/Foods.kvk"));
}

TEST_F(ProgramTest, TheFoodListIsMadeWhenFirstOpenedOverTheProgramsDocument) {
    writeFile("Foods.kvk", bytes(writeFoodStore(FridgeContents::fromLayout())));
    startProgram();
    EXPECT_EQ(program->foodList(), nullptr);
    QWidget* shown = nullptr;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget();
        if (shown) shown->close();
    });
    program->fridge().foodListAction->trigger();
    ASSERT_NE(program->foodList(), nullptr);
    EXPECT_EQ(shown, program->foodList());
}

} // namespace
} // namespace kivak::test
