// Undo and redo of every change a person makes in the food list window, through its keys and its menu: what comes
// back is exactly what was there, also after a sort, and the menu offers what can be done.
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <functional>

#include "food_list_fixture.h"

namespace kivak::test {
namespace {

// Changes a document of five foods, undoes and redoes the change mostly through the food view's
// shortcuts, and compares the whole contents with copies taken earlier. Changes go in as document
// calls, mouse and key events or edits through the views' models, and all are expected on the one
// undo stack the document holds. While a test runs, the icon file chooser answers with `chosen`,
// so icons can be added without a real file dialog. Each test calls open(fiveFoods()) before it
// acts.
class UndoTest : public FoodListTest {
protected:
    // The paths the replaced chooser hands back. They are read when the chooser is called, so a
    // test fills this in just before it presses the add button.
    QStringList chosen;

    void SetUp() override {
        FoodListTest::SetUp();
        ui::FoodListWindow::setIconFileChooserForTests([this](QWidget*) { return chosen; });
    }
    void TearDown() override {
        // The installed function holds this fixture's address, so it has to go before the fixture
        // does.
        ui::FoodListWindow::setIconFileChooserForTests({});
        FoodListTest::TearDown();
    }

    QTreeView* foodView() const { return part<QTreeView>(list, "ListView1"); }
    QListView* paletteView() const { return part<QListView>(list, "ListView2"); }
    // Keys go to the food view, so a test that means the palette or an open editor must send its
    // own key clicks.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(foodView(), Qt::Key(key), modifiers);
    }
    void undoKey() { key(Qt::Key_Z, Qt::ControlModifier); }
    // The copy lands in the test's temporary directory. QFile::copy does not overwrite, so a name
    // can be used only once within a test.
    QString copyIcon(const char* fixture, const QString& name) {
        const QString to = filePath(name);
        EXPECT_TRUE(QFile::copy(QString(KIVAK_TEST_DATA) + "/icons/" + fixture, to)) << name.toStdString();
        return to;
    }
    QMenu* menu() const { return part<QMenu>(list, "FoodMenu"); }
    QAction* action(const char* name) const { return part<QAction>(list, name); }
    // One pixel of each row's picture stands for the whole picture, in the order the rows are
    // shown. This catches a food drawn with the wrong icon even where the stored numbers look
    // right. Converting to one format first makes the values comparable between icons.
    std::vector<uint32_t> shownFoodColours() const {
        std::vector<uint32_t> colours;
        for (int row = 0; row < foodView()->model()->rowCount(); ++row)
            colours.push_back(qvariant_cast<QPixmap>(foodView()->model()->index(row, 0).data(Qt::DecorationRole))
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32)
                                  .pixel(24, 8));
        return colours;
    }
};

// Five foods with texts, statuses and icons of their own, and a palette of five icons; foods use icons 2, 4 and 0.
FridgeContents fiveFoods() {
    // No food uses icons 1 and 3, so tests can delete those two, and the numbers 2 and 4 above
    // them then have to move down. The purchase dates give another order than the names, which
    // lets the sorting tests tell the two apart.
    return stateWith({foodEntry("a", "2024/01/05", "2024/02/01", 2, 2, "one"),
                      foodEntry("b", "2024/01/03", "-----", -1),
                      foodEntry("c", "2024/01/01", "2024/03/01", 4, 0, "three"),
                      foodEntry("d", "2024/01/04", "-----", 0), foodEntry("e", "2024/01/02", "2025/01/01", -1, 1)},
                     5);
}

// Every case runs the same course: change, undo, redo with Ctrl+Y, undo, redo with Ctrl+Shift+Z.
// Going round twice shows that a redone step can be undone again and that both redo keys work.
TEST_F(UndoTest, EveryChangeComesBackExactlyAndGoesAgain) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<size_t> selectedAfterUndo; // the food rows that came back or changed
        // The palette rows expected to be selected after the undo, for changes that touched icons
        // rather than foods.
        std::vector<size_t> iconsSelectedAfterUndo;
    };
    // Undoing an addition leaves nothing to select, so the cases that add foods or icons expect
    // empty lists. The others expect the rows that were restored or changed back.
    const std::vector<Case> cases{
        {"add through the dialog's call",
         [this] {
             document->addFood(-1, {cp932("f"), 45000, 45003, "m"});
         },
         {},
         {}},
        {"change",
         [this] {
             document->updateFood(2, {cp932("cc"), 45000, -1, ""});
         },
         {2},
         {}},
        {"rename in place",
         [this] {
             // Goes through the model's edit role, the way an in-place editor hands over its text,
             // and not through a document call.
             foodView()->model()->setData(foodView()->model()->index(3, 0), QStringLiteral("豆腐"), Qt::EditRole);
         },
         {3},
         {}},
        {"delete one by key",
         [this] {
             click(foodView(), 1);
             key(Qt::Key_Delete);
         },
         {1},
         {}},
        {"delete several",
         [this] {
             select(foodView(), {0, 2, 4});
             list->deleteSelectedFoods();
         },
         {0, 2, 4},
         {}},
        {"delete all",
         [this] {
             key(Qt::Key_A, Qt::ControlModifier);
             key(Qt::Key_Delete);
         },
         {0, 1, 2, 3, 4},
         {}},
        {"drop of three palette icons",
         [this] {
             document->dropIcons({1, 3, 4});
         },
         {},
         {}},
        {"icons added in one dialog run",
         [this] {
             // Two files are chosen in a single run, and together they must make one undo step,
             // not one for each file.
             chosen = {copyIcon("bmp32.ico", "apple.ico"), copyIcon("png.ico", "pear.ico")};
             QTest::mouseClick(part<QToolButton>(list, "AddIconBtn"), Qt::LeftButton);
         },
         {},
         {}},
        {"icon renamed",
         [this] {
             paletteView()->model()->setData(paletteView()->model()->index(1, 0), QStringLiteral("りんご"),
                                             Qt::EditRole);
         },
         {},
         {1}},
        {"icons deleted, the foods' numbers renumbered",
         [this] {
             // With icons 1 and 3 gone, the remaining 0, 2 and 4 become 0, 1 and 2, so food a goes
             // from icon 2 to 1 and food c from 4 to 2. The undo has to restore the foods' numbers
             // as well as the two icons.
             select(paletteView(), {1, 3});
             QTest::keyClick(paletteView(), Qt::Key_Delete);
         },
         {},
         {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(fiveFoods());
        const FridgeContents before = document->contents();
        const std::vector<uint32_t> coloursBefore = shownFoodColours();
        // Created after open(), so that only signals from the change and its undos and redos are
        // counted.
        QSignalSpy changes(document.get(), &ui::FridgeDocument::changed);
        c.change();
        const FridgeContents after = document->contents();
        // A change that did nothing would let the comparisons below pass without testing anything,
        // so the case stops here.
        ASSERT_NE(after, before);
        // Changes that touch several foods or icons must still announce themselves once.
        EXPECT_EQ(changes.count(), 1);

        undoKey();
        EXPECT_EQ(document->contents(), before);
        EXPECT_EQ(shownFoodColours(), coloursBefore);
        EXPECT_EQ(list->selectedFoods(), c.selectedAfterUndo);
        EXPECT_EQ(list->selectedIcons(), c.iconsSelectedAfterUndo);
        // One undo has to empty the history, which shows that the change was recorded as a single
        // step.
        EXPECT_FALSE(document->undoStack().canUndo());

        key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(document->contents(), after);
        undoKey();
        EXPECT_EQ(document->contents(), before);
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(document->contents(), after);
        EXPECT_EQ(changes.count(), 5); // the change, and each undo and redo
        EXPECT_TRUE(recorder.boxes.empty());
    }
}

// Counts the steps: 5 foods, two single adds and a drop of two icons make 9. The first undo takes
// back both dropped foods at once, leaving 7, and the next two take back one add each.
TEST_F(UndoTest, EachAddOfTheDialogIsAStepAndADropIsOne) {
    open(fiveFoods());
    const FridgeContents start = document->contents();
    document->addFood(-1, {cp932("f"), 45000, -1, ""});
    const FridgeContents oneAdded = document->contents();
    document->addFood(-1, {cp932("g"), 45000, -1, ""});
    document->dropIcons({0, 1});
    EXPECT_EQ(document->foods().size(), 9u);
    // The drop leaves the list with no sort column, and undoing it must bring back column 0 along
    // with the foods.
    EXPECT_EQ(document->sortColumn(), -1);
    undoKey();
    EXPECT_EQ(document->foods().size(), 7u);
    EXPECT_EQ(document->sortColumn(), 0);
    undoKey();
    EXPECT_EQ(document->contents(), oneAdded);
    undoKey();
    EXPECT_EQ(document->contents(), start);
}

TEST_F(UndoTest, AfterASortTheRightFoodComesBackToItsPlaceInTheNewOrder) {
    open(fiveFoods()); // by name: a b c d e; by purchase: c e b d a
    click(foodView(), 2);
    key(Qt::Key_Delete); // c
    // The sort comes between the deletion and its undo, so the row number c had when it was
    // deleted, 2, is no longer its place.
    list->sortByColumn(foods::PurchaseColumn);
    EXPECT_EQ(foodNames(), (std::vector<std::string>{"e", "b", "d", "a"}));
    undoKey();
    EXPECT_EQ(foodNames(), (std::vector<std::string>{"c", "e", "b", "d", "a"}));
    // The first row must be the original c in every field, not just in name. In fiveFoods() it
    // stands at index 2.
    EXPECT_EQ(document->foods()[0], fiveFoods().foods[2]);
    EXPECT_EQ(list->selectedFoods(), std::vector<size_t>{0});

    // A rename and an add before a sort find their own food, wherever it went.
    document->renameFood(0, cp932("z")); // c becomes z
    document->addFood(-1, {cp932("0"), 45000, -1, ""});
    list->sortByColumn(foods::NameColumn);
    EXPECT_EQ(foodNames(), (std::vector<std::string>{"0", "a", "b", "d", "e", "z"}));
    // The sort itself is not a step: this undo takes back the add of "0", and the next one the
    // rename.
    undoKey();
    EXPECT_EQ(foodNames(), (std::vector<std::string>{"a", "b", "d", "e", "z"}));
    // A rename keeps the food's row, as it did when it was made.
    undoKey();
    EXPECT_EQ(foodNames(), (std::vector<std::string>{"a", "b", "d", "e", "c"}));
    EXPECT_EQ(list->selectedFoods(), std::vector<size_t>{4});
    // Sorting by name moves c from row 4 to row 2. The redo must still be available after the sort
    // and must rename c where it now stands, leaving z between b and d.
    list->sortByColumn(foods::NameColumn);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(foodNames(), (std::vector<std::string>{"a", "b", "z", "d", "e"}));
}

// The deletion renumbers icons and the sort moves foods, so the undo has to match numbers to foods
// by something other than their old rows.
TEST_F(UndoTest, AnIconDeletionUndoneAfterASortGivesEveryFoodItsPicture) {
    open(fiveFoods());
    const std::vector<uint32_t> pictures = shownFoodColours(); // by name: a b c d e
    select(paletteView(), {1, 3});
    QTest::keyClick(paletteView(), Qt::Key_Delete);
    list->sortByColumn(foods::PurchaseColumn); // c e b d a
    undoKey();
    // `pictures` was taken in name order, a to e as 0 to 4. The rows now run c, e, b, d, a, hence
    // the indices 2, 4, 1, 3, 0.
    EXPECT_EQ(shownFoodColours(),
              (std::vector<uint32_t>{pictures[2], pictures[4], pictures[1], pictures[3], pictures[0]}));
    EXPECT_EQ(paletteCaptions(), (std::vector<std::string>{"icon0", "icon1", "icon2", "icon3", "icon4"}));
    // Back in name order, the whole document can be compared with the starting state.
    list->sortByColumn(foods::NameColumn);
    EXPECT_EQ(document->contents(), fiveFoods());
}

// Covers requests that come to nothing: icons that may not be deleted, a rename to the same name,
// a row past the end and an empty drop. None may leave an undo step or send a changed signal.
TEST_F(UndoTest, WhatChangesNothingIsNoStep) {
    open(fiveFoods());
    QSignalSpy changes(document.get(), &ui::FridgeDocument::changed);
    select(paletteView(), {0, 2}); // both in use
    QTest::keyClick(paletteView(), Qt::Key_Delete);
    // One box for each refused icon: icon 0 belongs to food d and icon 2 to food a.
    EXPECT_EQ(recorder.boxes.size(), 2u);
    document->renameFood(0, cp932("a"));
    document->deleteFoods({7});
    document->dropIcons({});
    EXPECT_FALSE(document->undoStack().canUndo());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(document->contents(), fiveFoods());
}

TEST_F(UndoTest, TheHistoryOutlivesTheWindowButNotALoading) {
    open(fiveFoods());
    document->addFood(-1, {cp932("f"), 45000, -1, ""});
    // Closing and showing the window must not cost the document its history, so the undo after it
    // still removes f.
    list->close();
    list->show();
    undoKey();
    EXPECT_EQ(document->foods().size(), 5u);
    // Gives the history a step again, so that the loading below has something to clear.
    document->addFood(-1, {cp932("f"), 45000, -1, ""});
    document->replaceContents(fiveFoods());
    EXPECT_FALSE(document->undoStack().canUndo());
    EXPECT_FALSE(document->undoStack().canRedo());
}

TEST_F(UndoTest, KeysBelongToAnInPlaceEditorWhileItIsOpen) {
    open(fiveFoods());
    // Puts a step on the stack. Without it, a shortcut that slipped past the editor would find
    // nothing to undo and the test could not notice.
    document->addFood(-1, {cp932("f"), 45000, -1, ""});
    foodView()->edit(foodView()->model()->index(0, 0));
    auto* editor = foodView()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The first pair spells out its types, and the bare braces after it take them on.
    for (auto [k, modifiers] : {std::pair{Qt::Key_Z, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                {Qt::Key_Y, Qt::ControlModifier},
                                {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}})
        QTest::keyClick(editor, k, modifiers);
    // Still 6: the five foods and f, so Ctrl+Z in the editor did not reach the document.
    EXPECT_EQ(document->foods().size(), 6u);
    EXPECT_TRUE(document->undoStack().canUndo());
}

TEST_F(UndoTest, TheMenuOffersWhatCanBeDone) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        // Whether each menu item is expected to be enabled. Editing needs exactly one selected
        // food, deleting at least one.
        bool edit, del, undo, redo;
    };
    const std::vector<Case> cases{
        {"nothing selected, no history", [] {}, false, false, false, false},
        {"one selected after a change",
         [this] {
             document->renameFood(4, cp932("x"));
             click(foodView(), 1);
         },
         true, true, true, false},
        {"two selected",
         [this] {
             select(foodView(), {1, 3});
         },
         false, true, false, false},
        {"after an undo",
         [this] {
             document->renameFood(4, cp932("x"));
             // Nothing is clicked in this case. Undoing the rename selects the food it changed
             // back, and that is why editing and deleting are expected to be enabled.
             list->undo();
         },
         true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(fiveFoods());
        c.setUp();
        // A right-click, as the window system reports it.
        const QPoint at = centreOf(foodView(), 1);
        // Only the context menu event is sent, with no mouse press before it, so the selection
        // stays as the case set it up.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, foodView()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(foodView()->viewport(), &click);
        ASSERT_TRUE(menu()->isVisible());
        EXPECT_TRUE(action("AddFoodAction")->isEnabled());
        EXPECT_EQ(action("EditFoodAction")->isEnabled(), c.edit);
        EXPECT_EQ(action("DeleteFoodAction")->isEnabled(), c.del);
        EXPECT_EQ(action("UndoAction")->isEnabled(), c.undo);
        EXPECT_EQ(action("RedoAction")->isEnabled(), c.redo);
        // Hidden again so that the visibility check of the next case proves a new opening.
        menu()->hide();
    }
    const QList<QAction*> items = menu()->actions();
    // Five actions and a separator. The size is asserted first because the lines below index into
    // the list.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->text(), QStringLiteral("追加(&A)"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("変更(&E)"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("削除(&D)"));
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), QStringLiteral("元に戻す(&U)"));
    EXPECT_EQ(items[4]->shortcut().toString(), QStringLiteral("Ctrl+Z"));
    EXPECT_EQ(items[5]->text(), QStringLiteral("やり直し(&R)"));
    EXPECT_EQ(items[5]->shortcut().toString(), QStringLiteral("Ctrl+Y"));
}

// Runs the same steps for the Menu key and for Shift+F10. The items are triggered directly, which
// does not close the menu, so it is hidden by hand before the next key.
TEST_F(UndoTest, TheMenuKeysOpenTheMenuAndItsItemsAct) {
    for (auto [k, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers(Qt::NoModifier)}, {Qt::Key_F10, Qt::ShiftModifier}}) {
        open(fiveFoods());
        click(foodView(), 2);
        key(k, modifiers);
        ASSERT_TRUE(menu()->isVisible());
        action("DeleteFoodAction")->trigger();
        menu()->hide();
        EXPECT_EQ(foodNames(), (std::vector<std::string>{"a", "b", "d", "e"}));
        // The menu is opened a second time with c already gone, and undo must work from there.
        key(k, modifiers);
        ASSERT_TRUE(menu()->isVisible());
        action("UndoAction")->trigger();
        menu()->hide();
        EXPECT_EQ(document->contents(), fiveFoods());
        EXPECT_EQ(list->selectedFoods(), std::vector<size_t>{2});
    }
}

} // namespace
} // namespace kivak::test
