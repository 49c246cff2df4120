// The document with no window at all: loading, every change and saving; the store that could not be read set
// aside on the first save; the rescue copy the same to the byte as a save; and every "about to" heard with its
// end even when the core throws, with both item models watching under Qt's model tester.
#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <cstdlib>
#include <memory>

#include "core/formats/food_store.h"
#include "core/text/dates.h"
#include "core/text/error.h"
#include "food_list_fixture.h"
#include "ui/document/fridge_document.h"
#include "ui/models/food_models.h"
#include "ui/platform/failure_words.h"

namespace kivak::test {
namespace {

class DocumentTest : public TempDirTest {
protected:
    ui::FridgeDocument document{folder(), DateContext{DateFormat("yyyy/mm/dd"), std::nullopt, now}};
    ui::FoodTableModel foodModel{document, nullptr};
    ui::PaletteModel paletteModel{document, nullptr};
    QAbstractItemModelTester foodTester{&foodModel, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester paletteTester{&paletteModel, QAbstractItemModelTester::FailureReportingMode::Fatal};
    std::string savedDataHome;

    void SetUp() override {
        TempDirTest::SetUp();
        if (const char* home = std::getenv("XDG_DATA_HOME")) savedDataHome = home;
        ::setenv("XDG_DATA_HOME", filePath("data").toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        savedDataHome.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
        TempDirTest::TearDown();
    }
    void writeStore(const FridgeContents& contents) { writeFile("Foods.kvk", bytes(writeFoodStore(contents))); }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const Food& food : document.foods())
            result.push_back(text::fromCp932(food.name));
        return result;
    }
};

// Counts each "about to" signal and its end; they must come in pairs, whatever happened between.
struct PairCounter {
    explicit PairCounter(ui::FridgeDocument& document)
        : foodsReplacing(&document, &ui::FridgeDocument::foodsAboutToBeReplaced),
          foodsReplaced(&document, &ui::FridgeDocument::foodsReplaced),
          foodsReordering(&document, &ui::FridgeDocument::foodsAboutToBeReordered),
          foodsReordered(&document, &ui::FridgeDocument::foodsReordered),
          iconsReplacing(&document, &ui::FridgeDocument::iconsAboutToBeReplaced),
          iconsReplaced(&document, &ui::FridgeDocument::iconsReplaced) {}
    void expectPaired() const {
        EXPECT_EQ(foodsReplacing.size(), foodsReplaced.size());
        EXPECT_EQ(foodsReordering.size(), foodsReordered.size());
        EXPECT_EQ(iconsReplacing.size(), iconsReplaced.size());
    }
    QSignalSpy foodsReplacing, foodsReplaced, foodsReordering, foodsReordered, iconsReplacing, iconsReplaced;
};

TEST_F(DocumentTest, TheFoodListWindowsSizeAndPlaceLiveInKeysOfTheirOwn) {
    const struct {
        const char* name;
        QByteArray before;
        std::optional<QSize> size;
        std::optional<QPoint> place;
        std::optional<ui::ListWindowGeometry> changed; // set by the window
        QByteArray after;
    } cases[] = {
        {"none yet: nothing written until the window has been seen",
         "Left=1\r\nTop=2\r\n",
         {},
         {},
         {},
         "Left=1\r\nTop=2\r\n"},
        {"read, and kept as they are when the window was not opened",
         "FoodListWidth=760\r\nx\r\nFoodListHeight=700\r\nFoodListLeft=-8\r\nFoodListTop=30\r\nLeft=1\r\nTop=2\r\n",
         QSize(760, 700),
         QPoint(-8, 30),
         {},
         "FoodListWidth=760\r\nx\r\nFoodListHeight=700\r\nFoodListLeft=-8\r\nFoodListTop=30\r\nLeft=1\r\nTop=2\r\n"},
        {"the window's own, appended after the others",
         "Left=1\r\nTop=2\r\nDefFood0=tea\r\n",
         {},
         {},
         ui::ListWindowGeometry{QSize(600, 400), QPoint(10, 20)},
         "Left=1\r\nTop=2\r\nDefFood0=tea\r\nFoodListWidth=600\r\nFoodListHeight=400\r\nFoodListLeft=10\r\n"
         "FoodListTop=20\r\n"},
        {"lines that are no numbers are passed over, and a bad Left still fails after them",
         "FoodListWidth=wide\r\nFoodListHeight=700\r\nFoodListLeft=3\r\nFoodListTop=\r\nLeft=1\r\nTop=2\r\n",
         {},
         {},
         {},
         "FoodListWidth=wide\r\nFoodListHeight=700\r\nFoodListLeft=3\r\nFoodListTop=\r\nLeft=1\r\nTop=2\r\n"},
        {"a size of nothing is none",
         "FoodListWidth=0\r\nFoodListHeight=700\r\nLeft=1\r\nTop=2\r\n",
         {},
         {},
         {},
         "FoodListWidth=0\r\nFoodListHeight=700\r\nLeft=1\r\nTop=2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("Kivak.ini", c.before);
        ui::FridgeDocument fresh(folder());
        fresh.loadSettings();
        EXPECT_EQ(fresh.listWindow().size, c.size);
        EXPECT_EQ(fresh.listWindow().place, c.place);
        if (c.changed) fresh.setListWindow(*c.changed);
        fresh.saveSettings();
        EXPECT_EQ(readFile("Kivak.ini"), c.after);
    }
    // The keys come before Left and Top: a bad Left keeps what was read of them.
    writeFile("Kivak.ini", "FoodListWidth=700\r\nFoodListHeight=500\r\nLeft=x\r\n");
    ui::FridgeDocument failing(folder());
    EXPECT_THROW(failing.loadSettings(), Error);
    EXPECT_EQ(failing.listWindow().size, QSize(700, 500));
}

TEST_F(DocumentTest, LoadsEveryChangeAndSavesWhatItHoldsWithNoWindow) {
    writeFile("Kivak.ini", "DefFood0=tea\r\nLeft=5\r\nTop=6\r\nx=y\r\n");
    writeStore(stateWith({foodEntry("milk"), foodEntry("egg"), foodEntry("jam", "2024/01/01", "2024/02/01")}, 3));
    document.loadSettings();
    document.loadFoods();
    EXPECT_EQ(document.position(), QPoint(5, 6));
    EXPECT_EQ(names(), (std::vector<std::string>{"egg", "jam", "milk"}));
    EXPECT_EQ(document.palette().size(), 3u);
    EXPECT_EQ(foodModel.rowCount(), 3);

    document.addFood(2, {text::toCp932("卵"), encodeDate(2024, 5, 1), encodeDate(2024, 5, 9), "10"});
    document.updateFood(0, {"eggs", encodeDate(2024, 5, 2), -1.0, "box"});
    document.updateFood(99, {"nothing", encodeDate(2024, 5, 2), -1.0, ""});
    document.renameFood(1, "jam2");
    document.deleteFoods({2, 7});
    document.sortFoods(foods::NameColumn);
    document.addIcon(solidImage(32, 0xFF112233), solidImage(16, 0xFF112233), "new");
    document.renameIcon(0, "first");
    document.deleteIcons({1});
    document.dropIcons({0, 2});
    document.sortFoods(foods::NameColumn);
    document.addToNameHistory("ham");
    document.setPosition({70, 80});
    document.setColumnWidth(foods::MemoColumn, 33);
    document.setColumnWidth(9, 1); // no such column: nothing
    document.setListBounds({1, 2, 300, 200}, {305, 2, 100, 200});
    EXPECT_EQ(foodModel.rowCount(), int(document.foods().size()));
    EXPECT_EQ(paletteModel.rowCount(), int(document.palette().size()));

    document.saveAll();
    // The history waited for its own writing (a dialog open), so the program's save writes it too.
    EXPECT_EQ(readFile("Kivak.ini"), "DefFood0=ham\r\nLeft=70\r\nTop=80\r\nx=y\r\nDefFood1=tea\r\n");
    ui::FridgeDocument again(folder());
    again.loadSettings();
    again.loadFoods();
    EXPECT_EQ(again.position(), QPoint(70, 80));
    EXPECT_EQ(again.nameHistory().names(), (std::vector<std::string>{"ham", "tea"}));
    EXPECT_EQ(again.foods(), document.foods());
    EXPECT_EQ(again.palette(), document.palette());
    EXPECT_EQ(again.icons16(), document.icons16());
    EXPECT_EQ(again.layout().foods.columns[foods::MemoColumn].width, 33);
    EXPECT_EQ(again.layout().foods.width, 300);
    EXPECT_EQ(again.layout().palette.left, 305);
    EXPECT_EQ(writeFoodStore(again.contents()), writeFoodStore(document.contents()));
}

TEST_F(DocumentTest, AStoreThatDidNotLoadWholeIsSetAsideOnTheFirstSaveOnly) {
    const std::string whole = writeFoodStore(stateWith({foodEntry("a"), foodEntry("b")}, 1));
    const std::string cut = whole.substr(0, whole.size() - 40);
    writeFile("Foods.kvk", bytes(cut));
    PairCounter pairs(document);
    EXPECT_THROW(document.loadFoods(), Error);
    pairs.expectPaired();
    EXPECT_TRUE(document.foodsLoaded());

    QSignalSpy setAside(&document, &ui::FridgeDocument::storeSetAside);
    document.saveFoods();
    ASSERT_EQ(setAside.size(), 1);
    const QString asidePath = setAside.at(0).at(0).toString();
    EXPECT_TRUE(QFileInfo(asidePath).fileName().startsWith("Foods.kvk.damaged-")) << asidePath.toStdString();
    QFile aside(asidePath);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), bytes(cut));
    EXPECT_EQ(readFile("Foods.kvk"), bytes(writeFoodStore(document.contents())));

    document.saveFoods();
    EXPECT_EQ(setAside.size(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList({"Foods.kvk.*"}, QDir::Files).size(), 1);
}

// The autosaver tells this on standard error as the fridge says it.
TEST_F(DocumentTest, WhyNoCopyOfTheDaysStoreWasKeptIsToldInTheFridgesWords) {
    writeStore(stateWith({foodEntry("a")}));
    document.loadFoods();
    writeFile("backups", "a file where the copies go");
    document.saveFoods();
    EXPECT_EQ(text::fromCp932(document.backupFailure()), "ファイル " + folder() + "backups を作成できません");
}

TEST_F(DocumentTest, TheRescueCopyIsByteForByteWhatASaveWrites) {
    writeFile("Kivak.ini", "DefFood0=tea\r\nLeft=1\r\nTop=2\r\nother=line\r\n");
    writeStore(stateWith({foodEntry("b"), foodEntry("a")}, 2));
    document.loadSettings();
    document.loadFoods();
    document.addFood(1, {"c", encodeDate(2024, 5, 1), -1.0, "memo"});
    document.setPosition({-3, 4});
    document.addToNameHistory("c");
    document.setColumnWidth(0, 120);

    const QDir rescue(QString::fromStdString(document.rescue()));
    EXPECT_TRUE(rescue.absolutePath().startsWith(filePath("data/Zumelto/rescue/")))
        << rescue.absolutePath().toStdString();
    EXPECT_FALSE(QFileInfo(rescue.absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup));
    document.saveAll();
    for (const QString name : {"Kivak.ini", "Foods.kvk"}) {
        QFile rescued(rescue.filePath(name));
        ASSERT_TRUE(rescued.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(rescued.readAll(), readFile(name)) << name.toStdString();
    }
}

TEST_F(DocumentTest, TheNameHistoryIsReadAndWrittenOnItsOwnAndTheOtherLinesStay) {
    QSignalSpy historyChanged(&document, &ui::FridgeDocument::nameHistoryChanged);
    document.loadNameHistory();
    EXPECT_TRUE(document.nameHistory().names().empty()) << "no file";
    document.saveNameHistory();
    EXPECT_EQ(readFile("Kivak.ini"), "") << "an empty history writes an empty file";

    writeFile("Kivak.ini", "Left=5\r\nDefFood0=A\r\nDefFood2=C\r\nTop=6\r\n");
    document.loadNameHistory();
    EXPECT_EQ(document.nameHistory().names(), std::vector<std::string>{"A"});
    EXPECT_EQ(document.position(), QPoint(0, 0)) << "the position is read at start-up only";
    document.addToNameHistory("B");
    document.saveNameHistory();
    EXPECT_EQ(readFile("Kivak.ini"), "Left=5\r\nDefFood0=B\r\nDefFood2=C\r\nTop=6\r\nDefFood1=A\r\n");
    // The gap is filled, so the names above it are the history's again.
    EXPECT_EQ(document.nameHistory().names(), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(historyChanged.size(), 5);

    // Written already: the position's save leaves the history as the file has it.
    writeFile("Kivak.ini", "DefFood0=Z\r\n");
    document.setPosition({7, 8});
    document.saveSettings();
    EXPECT_EQ(readFile("Kivak.ini"), "DefFood0=Z\r\nLeft=7\r\nTop=8\r\n");

    // The settings file that cannot be read: loading says so and leaves no history.
    QFile::remove(filePath("Kivak.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Kivak.ini"));
    EXPECT_NO_THROW(document.loadNameHistory()) << "a folder is no settings file";
    EXPECT_THROW(document.saveNameHistory(), Error);
}

TEST_F(DocumentTest, TheStoreReadBesideIsPutInWhenFinishedAsLoadingWould) {
    writeStore(stateWith({foodEntry("milk"), foodEntry("egg")}, 2));
    ui::FridgeDocument loaded(folder());
    loaded.loadFoods();

    QSignalSpy read(&document, &ui::FridgeDocument::storeRead);
    document.startLoadingFoods();
    ASSERT_TRUE(read.wait(5000));
    EXPECT_FALSE(document.foodsLoaded());
    EXPECT_TRUE(document.foods().empty()) << "nothing changes until it is finished";
    document.finishLoadingFoods();
    EXPECT_TRUE(document.foodsLoaded());
    EXPECT_EQ(writeFoodStore(document.contents()), writeFoodStore(loaded.contents()));
    EXPECT_EQ(foodModel.rowCount(), 2);
    document.startLoadingFoods();
    EXPECT_FALSE(read.wait(200)) << "the foods are in: no second reading";

    // Finished without waiting for the signal, or never begun: the same foods.
    for (bool begun : {true, false}) {
        ui::FridgeDocument other(folder());
        if (begun) other.startLoadingFoods();
        other.finishLoadingFoods();
        EXPECT_EQ(writeFoodStore(other.contents()), writeFoodStore(loaded.contents())) << begun;
    }
    // A document that goes while its store is still being read waits for the reading.
    std::make_unique<ui::FridgeDocument>(folder())->startLoadingFoods();

    // A damaged store: what was read is put in, the error comes, and the first save still sets the store aside.
    const std::string whole = writeFoodStore(stateWith({foodEntry("a"), foodEntry("b")}, 1));
    writeFile("Foods.kvk", bytes(whole.substr(0, whole.size() - 40)));
    ui::FridgeDocument damaged(folder());
    damaged.startLoadingFoods();
    EXPECT_THROW(damaged.finishLoadingFoods(), Error);
    EXPECT_TRUE(damaged.foodsLoaded());
    QSignalSpy setAside(&damaged, &ui::FridgeDocument::storeSetAside);
    damaged.saveFoods();
    EXPECT_EQ(setAside.size(), 1);
}

TEST_F(DocumentTest, StatusesThatHoldAlreadyAreNoChangeToSave) {
    // Opening the food list recomputes every status; a store whose statuses hold today must not be written again
    // for it (a rewrite of a large store on every opening, and a damaged store set aside though nothing changed).
    writeStore(stateWith({foodEntry("past", "2024/01/01", "2024/02/01", -1, status::Expired), foodEntry("none")}));
    document.loadFoods();
    QSignalSpy changed(&document, &ui::FridgeDocument::changed);
    QSignalSpy foodsChanged(&document, &ui::FridgeDocument::foodsChanged);
    document.recomputeStatuses();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(foodsChanged.size(), 0);

    // A stale status is a change.
    writeStore(stateWith({foodEntry("past", "2024/01/01", "2024/02/01", -1, status::Fresh)}));
    document.loadFoods();
    changed.clear();
    document.recomputeStatuses();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(document.foods().at(0).status, status::Expired);
}

// A store written under another locale (month first here, where dates are year first): its dates read in its own
// format as it loads, so every status is brought up to today and a food's fields come back; new texts are the
// user's. A text no format reads still stops the update.
TEST_F(DocumentTest, AStoreWrittenUnderAnotherLocaleReadsInItsOwnFormat) {
    writeStore(stateWith({foodEntry("a", "12/19/2026", "12/24/2026", -1, 2), foodEntry("b", "1/5/2027", "-----"),
                          foodEntry("c", "2026/12/01", "12/1/2026", -1, 0)}));
    document.loadFoods();
    ASSERT_TRUE(document.dates().storeFormat);
    EXPECT_EQ(document.dates().storeFormat->text(), "m/d/yyyy");
    document.recomputeStatuses();
    std::vector<std::string> bestBefore;
    for (const Food& food : document.foods())
        bestBefore.push_back(food.bestBeforeText.str());
    EXPECT_EQ(bestBefore, (std::vector<std::string>{"2026/12/24", "-----", "2026/12/01"}));
    const FoodFields fields = document.fieldsOf(1);
    EXPECT_EQ(fields.purchase, encodeDate(2027, 1, 5));
    EXPECT_EQ(fields.bestBefore, -1.0);
    document.updateFood(1, fields);
    EXPECT_EQ(document.foods()[1].purchaseText, "2027/01/05");

    // Written in the user's format: nothing else to read in.
    writeStore(stateWith({foodEntry("a", "2026/12/19", "2026/12/24")}));
    document.loadFoods();
    EXPECT_FALSE(document.dates().storeFormat);

    writeStore(stateWith({foodEntry("a", "12/19/2026", "12/24/2026"), foodEntry("b", "12/19/2026", "soon")}));
    document.loadFoods();
    try {
        document.recomputeStatuses();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(text::fromCp932(ui::fridgeText(e)), "'soon' は日付ではありません");
    }
}

TEST_F(DocumentTest, EveryAboutToIsHeardWithItsEndWhenTheCoreThrows) {
    writeStore(stateWith({foodEntry("a", "2024/01/01", "2024/02/01"), foodEntry("b", "2024/01/01", "not a date"),
                          foodEntry("c", "2024/01/01", "2024/03/01")},
                         2));
    document.loadFoods();
    PairCounter pairs(document);
    QSignalSpy changed(&document, &ui::FridgeDocument::foodsChanged);

    // An unreadable date stops the update at that food; the views hear of a change all the same.
    EXPECT_THROW(document.recomputeStatuses(), Error);
    EXPECT_EQ(changed.size(), 1);

    // A store broken part-way: what was read before it is shown, and the reset ends.
    const std::string whole = writeFoodStore(stateWith({foodEntry("x"), foodEntry("y")}, 3));
    writeFile("Foods.kvk", bytes(whole.substr(0, whole.size() / 2)));
    EXPECT_THROW(document.loadFoods(), Error);
    EXPECT_EQ(pairs.foodsReplacing.size(), 1);
    EXPECT_EQ(foodModel.rowCount(), int(document.foods().size()));
    EXPECT_EQ(paletteModel.rowCount(), int(document.palette().size()));

    // Icons a food uses are refused; what the refusal leaves is still announced in pairs.
    document.addFood(0, {"uses icon 0", encodeDate(2024, 5, 1), -1.0, ""});
    document.deleteIcons({0});
    document.sortFoods(foods::MemoColumn);
    pairs.expectPaired();
}

} // namespace
} // namespace kivak::test
