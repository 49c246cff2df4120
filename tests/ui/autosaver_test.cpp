// Saving as you go against the document alone: a burst of changes gives one write, and nothing runs once written; the
// ending's save is never overwritten by an older snapshot still being written; each change kind reaches the file it
// belongs in.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>

#include "core/formats/food_store.h"
#include "food_list_fixture.h"
#include "ui/document/autosaver.h"
#include "ui/document/fridge_document.h"

namespace kivak::test {
namespace {

using namespace std::chrono_literals;

class AutosaverTest : public TempDirTest {
protected:
    ui::FridgeDocument document{folder(), DateContext{DateFormat("yyyy/mm/dd"), std::nullopt, now}};
    void add(const std::string& name) { document.addFood(-1, {name, 45000.0, -1.0, ""}); }
    std::vector<std::string> storedNames() const {
        FridgeContents read = FridgeContents::fromLayout();
        readFoodStore(std::string_view(readFile("Foods.kvk").constData(), size_t(readFile("Foods.kvk").size())), read);
        std::vector<std::string> names;
        for (const Food& food : read.foods)
            names.push_back(food.name.str());
        return names;
    }
    // Runs the event loop until the autosaver has nothing more to do.
    static void settleDown(ui::Autosaver& saver) {
        QElapsedTimer clock;
        clock.start();
        while ((saver.pending() || saver.writing()) && clock.elapsed() < 10000)
            QTest::qWait(10);
    }
};

TEST_F(AutosaverTest, ABurstOfChangesIsOneWriteAndEachKindGoesToItsFile) {
    ui::Autosaver saver(document, 200ms);
    QSignalSpy written(&saver, &ui::Autosaver::written);
    FileWatch watch(dir.path());
    if (!watch.watching()) GTEST_SKIP() << "no inotify here";
    for (int i = 0; i < 50; ++i)
        add("food" + std::to_string(i));
    EXPECT_TRUE(saver.pending());
    ASSERT_TRUE(written.wait(5000));
    EXPECT_EQ(written.takeFirst().at(0).toBool(), true);
    EXPECT_EQ(storedNames().size(), 50u);
    EXPECT_EQ(watch.take().count("replace Foods.kvk"), 1) << "one write for the burst";

    // The next change is the next write.
    add("after");
    settleDown(saver);
    EXPECT_EQ(storedNames().size(), 51u);
    EXPECT_EQ(watch.take().count("replace Foods.kvk"), 1);
    // Nothing runs once written, and the position goes to the settings file alone.
    EXPECT_FALSE(saver.pending() || saver.writing());
    document.setPosition({12, 34});
    settleDown(saver);
    const QStringList happened = watch.take();
    EXPECT_EQ(happened.count("replace Kivak.ini"), 1) << happened.join(", ").toStdString();
    EXPECT_EQ(happened.count("replace Foods.kvk"), 0) << happened.join(", ").toStdString();
    EXPECT_EQ(readFile("Kivak.ini"), QByteArray("Left=12\r\nTop=34\r\n"));
}

TEST_F(AutosaverTest, AnOlderSnapshotNeverReplacesWhatALaterSaveWrote) {
    add("old");
    ui::FridgeDocument::Snapshot older;
    document.takeSnapshot(older, true, true);
    add("new");
    document.saveAll();
    ui::FridgeDocument::SetAside setAside;
    document.writeSnapshot(older, setAside);
    // Read back in name order.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"new", "old"}));
}

TEST_F(AutosaverTest, SettlingDropsTheWaitingWriteAndTheEndingWritesIt) {
    ui::Autosaver saver(document, 50ms);
    add("kept");
    ASSERT_TRUE(saver.pending());
    saver.settle();
    EXPECT_FALSE(saver.pending() || saver.writing());
    QTest::qWait(200);
    EXPECT_FALSE(fileExists("Foods.kvk")) << "a settled autosave still wrote";
    document.saveAll();
    saver.allSaved();
    EXPECT_EQ(storedNames(), std::vector<std::string>{"kept"});
}

} // namespace
} // namespace kivak::test
