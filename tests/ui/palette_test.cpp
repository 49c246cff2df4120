// The icon palette of the food list window: deleting icons (and what foods keep), the Delete key, double
// clicks, and adding icons from files through a stand-in for the file dialog.
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QTreeView>

#include "food_list_fixture.h"

namespace kivak::test {
namespace {

// Builds the expected text of the refusal box for one food name. A nameless food gives an empty
// string, so the opening words and the rest of the sentence then meet directly.
QString refusal(const QString& name) {
    return QStringLiteral("冷蔵庫内の") + name + QStringLiteral("でｱｲｺﾝが使用されています｡\nこのｱｲｺﾝは削除できません｡");
}

// The colour the food list shows as the food's small icon (right half of its row picture).
uint32_t shownIconColour(ui::FoodListWindow& list, int row) {
    const QPixmap picture =
        qvariant_cast<QPixmap>(part<QTreeView>(list, "ListView1")->model()->index(row, 0).data(Qt::DecorationRole));
    return picture.toImage().convertToFormat(QImage::Format_ARGB32).pixel(24, 8);
}

uint32_t shownPaletteColour(ui::FoodListWindow& list, int row) {
    const QPixmap picture =
        qvariant_cast<QPixmap>(part<QListView>(list, "ListView2")->model()->index(row, 0).data(Qt::DecorationRole));
    return picture.toImage().convertToFormat(QImage::Format_ARGB32).pixel(16, 16);
}

// Replaces the file dialog by a lambda that counts its runs and hands back chosen. A test fills
// chosen before it triggers the dialog; left empty, it acts as a cancelled dialog.
class PaletteTest : public FoodListTest {
protected:
    QStringList chosen;
    int chooserRuns = 0;

    void SetUp() override {
        FoodListTest::SetUp();
        // The chooser is set on the class, not on one window, and the lambda holds this fixture's
        // this pointer. TearDown must therefore clear it before the fixture goes, or a later test
        // would call into a dead object.
        ui::FoodListWindow::setIconFileChooserForTests([this](QWidget*) {
            ++chooserRuns;
            return chosen;
        });
    }
    void TearDown() override {
        ui::FoodListWindow::setIconFileChooserForTests({});
        FoodListTest::TearDown();
    }
    // The target name matters, since the palette caption comes from it. QFile::copy does not
    // overwrite, so a name can be used once per folder. A failed copy is recorded, but the path is
    // returned all the same.
    QString copyIcon(const char* fixture, const QString& name) {
        const QString to = filePath(name);
        EXPECT_TRUE(QFile::copy(QString(KIVAK_TEST_DATA) + "/icons/" + fixture, to)) << name.toStdString();
        return to;
    }
};

// Deleting closes the gaps in the palette, so the foods' icon numbers must move along. With five
// icons and 1 and 3 deleted, icons 0, 2 and 4 become 0, 1 and 2; a food with icon 4 ends with 2,
// and one with -1 keeps it.
TEST_F(PaletteTest, DeletingIconsKeepsEveryPictureInPlace) {
    struct Case {
        const char* what;
        std::vector<Food> foods;
        std::vector<int> selected;
        // One box per refused icon, not per food: in the last case two foods use icon 0 and only
        // the first is named.
        QStringList messages;
        std::vector<std::string> captions;
        std::vector<int> foodIcons;
        // Counted in the numbering after the deletion. In the second case 0 goes and 2 is refused,
        // so the refused icon stays selected as 1.
        std::vector<size_t> stillSelected;
    };
    const std::vector<Case> cases{
        {"none in use",
         {foodEntry("p", "x", "-----", 2), foodEntry("q", "x", "-----", 4), foodEntry("r")},
         {1, 3},
         {},
         {"icon0", "icon2", "icon4"},
         {1, 2, -1},
         {}},
        {"one in use",
         {foodEntry("milk", "x", "-----", 2)},
         {0, 2},
         {refusal("milk")},
         {"icon1", "icon2", "icon3", "icon4"},
         {1},
         {1}},
        {"in use by a nameless food",
         {foodEntry("", "x", "-----", 0), foodEntry("tea", "x", "-----", 0)},
         {0},
         {refusal("")},
         {"icon0", "icon1", "icon2", "icon3", "icon4"},
         {0, 0},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.clear();
        open(stateWith(c.foods, 5));
        select(part<QListView>(list, "ListView2"), c.selected);
        ASSERT_TRUE(part<QToolButton>(list, "DelIconBtn")->isEnabled());
        QTest::mouseClick(part<QToolButton>(list, "DelIconBtn"), Qt::LeftButton);

        EXPECT_EQ(recorder.messages(), c.messages);
        // The box count is compared too, so that a box of another kind would not slip by.
        EXPECT_EQ(recorder.boxes.size(), size_t(c.messages.size()));
        EXPECT_EQ(paletteCaptions(), c.captions);
        std::vector<int> foodIcons;
        for (const Food& food : document->foods())
            foodIcons.push_back(food.icon);
        EXPECT_EQ(foodIcons, c.foodIcons);
        EXPECT_EQ(list->selectedIcons(), c.stillSelected);
        EXPECT_EQ(part<QToolButton>(list, "DelIconBtn")->isEnabled(), !c.stillSelected.empty());

        const FridgeContents& state = document->contents();
        // Both image lists must shrink together with the palette. These are assertions because the
        // loop below indexes by the caption count.
        ASSERT_EQ(state.icons32.images.size(), c.captions.size());
        ASSERT_EQ(state.icons16.images.size(), c.captions.size());
        for (size_t i = 0; i < c.captions.size(); ++i) {
            EXPECT_EQ(state.palette[i].icon, int(i));
            // The caption tells which icon this was before the deletion: "icon2" gives 2, so the
            // picture now in place 1 must still have the colour of icon 2.
            const int original = std::stoi(c.captions[i].substr(4));
            EXPECT_EQ(shownPaletteColour(*list, int(i)), iconColour(original)) << c.captions[i];
        }
        // Every food still shows the picture it had.
        for (size_t row = 0; row < c.foods.size(); ++row) {
            if (c.foods[row].icon < 0) continue;
            // c.foods still holds the numbers from before the deletion, so this compares the
            // picture shown now with the one the food started with.
            EXPECT_EQ(shownIconColour(*list, int(row)), iconColour(c.foods[row].icon)) << row;
        }
    }
}

TEST_F(PaletteTest, DeleteKeyWhileEditingACaptionBelongsToTheEditor) {
    open(stateWith({}, 3));
    click(part<QListView>(list, "ListView2"), 1);
    QTest::keyClick(part<QListView>(list, "ListView2"), Qt::Key_F2);
    QWidget* editor =
        part<QListView>(list, "ListView2")->indexWidget(part<QListView>(list, "ListView2")->model()->index(1, 0));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Delete);
    // The key is also sent to the list itself while the editor is open; that must not delete the
    // selected icon either.
    QTest::keyClick(part<QListView>(list, "ListView2"), Qt::Key_Delete);
    EXPECT_EQ(document->contents().palette.size(), 3u);
    qobject_cast<QLineEdit*>(editor)->setText(QStringLiteral("りんご"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits once the editor has seen the key
    EXPECT_EQ(document->contents().palette[1].caption, text::toCp932("りんご"));

    // With the editor closed, the same key deletes the icon, which is still selected from the
    // click at the start.
    QTest::keyClick(part<QListView>(list, "ListView2"), Qt::Key_Delete);
    EXPECT_EQ(paletteCaptions(), (std::vector<std::string>{"icon0", "icon2"}));
    EXPECT_FALSE(part<QToolButton>(list, "DelIconBtn")->isEnabled());
}

TEST_F(PaletteTest, DoubleClickOpensTheFileDialogOnlyWithNothingSelected) {
    open(stateWith({}, 2));
    QWidget* viewport = part<QListView>(list, "ListView2")->viewport();
    // The double click lands on an icon and so selects it, which keeps the dialog shut. The next
    // one, on empty space, leaves nothing selected and opens it.
    doubleClick(viewport, centreOf(part<QListView>(list, "ListView2"), 1));
    EXPECT_EQ(chooserRuns, 0);
    doubleClick(viewport, emptyArea(part<QListView>(list, "ListView2")));
    EXPECT_EQ(chooserRuns, 1);
    EXPECT_EQ(document->contents().palette.size(), 2u); // cancelled: nothing added
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(PaletteTest, AddingIconsStopsAtTheFirstBadFile) {
    open(stateWith({}, 1));
    writeFile("broken.ico", "not an icon at all");
    // Three good files, a broken one and another good one. The three stay added, the broken one is
    // reported once, and "late" never appears. Only the last suffix is cut from a name:
    // "my.apple.ico" gives "my.apple", and ".ico" gives an empty caption.
    chosen = {copyIcon("bmp32.ico", "apple.ico"), copyIcon("png.ico", "my.apple.ico"), copyIcon("bmp8.ico", ".ico"),
              filePath("broken.ico"), copyIcon("bmp24.ico", "late.ico")};
    QTest::mouseClick(part<QToolButton>(list, "AddIconBtn"), Qt::LeftButton);

    EXPECT_EQ(chooserRuns, 1);
    EXPECT_EQ(recorder.reports(), QStringList{QStringLiteral("アイコンイメージが不正です.")});
    EXPECT_EQ(paletteCaptions(), (std::vector<std::string>{"icon0", "apple", "my.apple", ""}));
    const FridgeContents& state = document->contents();
    ASSERT_EQ(state.icons32.images.size(), 4u);
    ASSERT_EQ(state.icons16.images.size(), 4u);
    // Starts at 1 because icon 0 was there from the beginning. Each added file must yield an image
    // in both sizes, at the same index as its palette entry.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(state.palette[i].icon, int(i));
        EXPECT_EQ(state.icons32.images[i].width, 32);
        EXPECT_EQ(state.icons16.images[i].width, 16);
    }
    EXPECT_FALSE(
        part<QListView>(list, "ListView2")->model()->index(3, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
}

} // namespace
} // namespace kivak::test
