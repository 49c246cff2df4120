// The program as one object: its ways out from the menu, the session's end, the session manager's "die" and the
// termination signals, each saving both files once, or the rescue copy where nobody can answer a box.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMoveEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "core/formats/food_store.h"
#include "test_support.h"
#include "ui/document/fridge_document.h"
#include "ui/platform/instance_lock.h"
#include "ui/program/program.h"
#include "ui/windows/food_entry_dialog.h"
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
        const bool storeMissing = !fileExists("Foods.kvk"), settingsMissing = !fileExists("Kivak.ini");
        program = std::make_unique<ui::Program>(
            [this] { return folder(); }, std::make_unique<ui::InstanceLock>(
                                             std::vector<std::string>{QDir(dir.path()).absolutePath().toStdString()}));
        program->start();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&program->fridge()));
        // The foods are read beside the first paint; until they are in, a signal would end the test's process.
        EXPECT_TRUE(QTest::qWaitFor([this] { return program->phase() == ui::Program::Phase::Running; }));
        // A first start writes the files it did not find at once; a test begins once they are there.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return (!storeMissing || fileExists("Foods.kvk")) && (!settingsMissing || fileExists("Kivak.ini"));
        }));
        return *program;
    }
    // Where the user drags the fridge to: the window moves, and the document hears of it as it moves.
    // Dragged there by the person: only their moves are the fridge's place to be saved.
    void moveFridge(QPoint to) {
        QWidget& fridge = program->fridge();
        const QPoint grip(11, 11);
        QTest::mousePress(&fridge, Qt::LeftButton, {}, grip);
        QTest::mouseMove(&fridge, fridge.mapFromGlobal(to + grip));
        QTest::mouseRelease(&fridge, Qt::LeftButton, {}, fridge.mapFromGlobal(to + grip));
        ASSERT_EQ(fridge.pos(), to);
    }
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
        part<QAction>(program->fridge(), "MExit1")->trigger();
        EXPECT_EQ(readFile("Kivak.ini"), c.after);
        EXPECT_TRUE(fileExists("Foods.kvk"));
        EXPECT_EQ(program->phase(), ui::Program::Phase::Ending);
        EXPECT_EQ(recorder.boxes, std::vector<RecordedBox>{});
        program.reset();
    }
}

TEST_F(ProgramTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheFridgeStays) {
    startProgram();
    // What the first start wrote goes, and the settings file's place is taken.
    QFile::remove(settingsPath());
    QFile::remove(filePath("Foods.kvk"));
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
    part<QAction>(program->fridge(), "MExit1")->trigger();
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
        // Opened and closed once, so that an entry dialog can go during the ending below.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        part<QAction>(program->fridge(), "MList")->trigger();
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
        emit program->foodList()->entryDialogClosed();
        part<QAction>(program->fridge(), "MExit1")->trigger();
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
            QFile::remove(settingsPath());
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
    part<QAction>(program->fridge(), "MList")->trigger();
    ASSERT_NE(program->foodList(), nullptr);
    EXPECT_EQ(shown, program->foodList());
}

// A store of many foods in no order, so that reading it takes a while.
FridgeContents manyFoods(int count) {
    FridgeContents contents = FridgeContents::fromLayout();
    for (int i = 0; i < count; ++i) {
        Food food;
        food.name = "food" + std::to_string((i * 7919) % count);
        food.purchaseText = "2024/01/01";
        food.bestBeforeText = "-----";
        contents.foods.push_back(std::move(food));
    }
    return contents;
}

TEST_F(ProgramTest, WaysOutTakenWhileTheStoreIsReadWaitForItSoNothingIsWrittenOverAStoreNotRead) {
    const struct {
        const char* name;
        std::function<void(ui::Program&)> wayOut;
    } ways[] = {
        {"menu", [](ui::Program& p) { part<QAction>(p.fridge(), "MExit1")->trigger(); }},
        {"session end", [](ui::Program& p) { EXPECT_TRUE(p.saveForSessionEnd()); }},
        {"die",
         [](ui::Program&) {
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(qApp, &quit);
         }},
        {"food list, then the menu",
         [](ui::Program& p) {
             int shownRows = -1;
             QTimer::singleShot(0, [&] {
                 shownRows = p.foodList()->findChild<QTreeView*>("ListView1")->model()->rowCount();
                 p.foodList()->close();
             });
             part<QAction>(p.fridge(), "MList")->trigger();
             EXPECT_EQ(shownRows, 3000);
             part<QAction>(p.fridge(), "MExit1")->trigger();
         }},
    };
    const std::string store = writeFoodStore(manyFoods(3000));
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        writeFile("Foods.kvk", bytes(store));
        program = std::make_unique<ui::Program>(
            [this] { return folder(); }, std::make_unique<ui::InstanceLock>(
                                             std::vector<std::string>{QDir(dir.path()).absolutePath().toStdString()}));
        program->start();
        way.wayOut(*program);
        EXPECT_EQ(program->document().foods().size(), 3000u);
        EXPECT_EQ(readFile("Foods.kvk").toStdString(), storeBytes());
        EXPECT_EQ(recorder.boxes, std::vector<RecordedBox>{});
        program.reset();
    }

    // A signal does not wait: the process ends at once and writes nothing.
    GTEST_FLAG_SET(death_test_style, "fast");
    QFile::remove(settingsPath());
    const QByteArray large = bytes(writeFoodStore(manyFoods(100000)));
    writeFile("Foods.kvk", large);
    EXPECT_EXIT(
        {
            program = std::make_unique<ui::Program>([this] { return folder(); },
                                                    std::make_unique<ui::InstanceLock>(std::vector<std::string>{
                                                        QDir(dir.path()).absolutePath().toStdString()}));
            program->start();
            std::raise(SIGTERM);
            QTest::qWait(5000);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Foods.kvk"});
    EXPECT_EQ(readFile("Foods.kvk"), large);
}

TEST_F(ProgramTest, OnlyTheProgramTouchesTheFilesAtItsMomentsAndNoWindowDoesAsItIsMadeOrGoes) {
    writeFile("Kivak.ini", "DefFood0=tea\r\nLeft=1\r\nTop=2\r\n");
    writeFile("Foods.kvk", bytes(writeFoodStore(FridgeContents::fromLayout())));
    FileWatch watch(dir.path());
    if (!watch.watching()) GTEST_SKIP() << "no inotify here";

    startProgram();
    EXPECT_EQ(watch.take(), (QStringList{"open Kivak.ini", "open Foods.kvk"}));

    // Windows and dialogs made and destroyed outside the program's moments read and write nothing.
    delete new ui::FoodEntryDialog(program->document(), &program->fridge());
    delete new ui::FoodEntryDialog(program->document(), &program->fridge(), 0, {"x", 45000.0, -1.0, ""});
    std::make_unique<ui::FoodListWindow>(program->document()).reset();
    std::make_unique<ui::FridgeWindow>(program->document()).reset();
    EXPECT_EQ(watch.take(), QStringList{});

    // The entry dialog as the user opens it from the food list: the history is read as it opens, written as it
    // goes, each time.
    QStringList whileOpen, afterClose;
    QStringList shownHistory;
    QTimer::singleShot(0, [&] {
        ui::FoodListWindow* list = program->foodList();
        for (int round = 0; round < 2; ++round) {
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<ui::FoodEntryDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                whileOpen << watch.take();
                shownHistory = Controls(dialog).history();
                dialog->close();
            });
            list->findChild<QToolButton*>("AddBtn")->click();
            afterClose << watch.take();
        }
        list->close();
    });
    part<QAction>(program->fridge(), "MList")->trigger();
    EXPECT_EQ(shownHistory, QStringList{"tea"});
    EXPECT_EQ(whileOpen, (QStringList{"open Kivak.ini", "open Kivak.ini"}));
    EXPECT_EQ(afterClose, (QStringList{"open Kivak.ini", "replace Kivak.ini", "open Kivak.ini", "replace Kivak.ini"}));

    // The ending writes both, once; the store as it was is read first, for the day's copy in backups/.
    part<QAction>(program->fridge(), "MExit1")->trigger();
    EXPECT_EQ(watch.take(),
              (QStringList{"open Kivak.ini", "replace Kivak.ini", "open Foods.kvk", "replace Foods.kvk"}));
    program.reset();
    EXPECT_EQ(watch.take(), QStringList{});
    EXPECT_EQ(recorder.boxes, std::vector<RecordedBox>{});
}

} // namespace
} // namespace kivak::test
