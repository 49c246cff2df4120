// The food list window driven as a user drives it: clicks, keys, header clicks, double clicks, drops, and the
// food store it writes.
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "core/formats/food_store.h"
#include "core/text/clock.h"
#include "core/text/dates.h"
#include "food_list_fixture.h"
#include "ui/models/food_models.h"
#include "ui/platform/look.h"
#include "ui/platform/pixmaps.h"
#include "ui/windows/food_entry_dialog.h"

namespace kivak::test {
namespace {

std::vector<Food> tenFoods() {
    std::vector<Food> foods;
    for (int i = 0; i < 10; ++i)
        foods.push_back(foodEntry("f" + std::to_string(i)));
    return foods;
}

// Records what the food entry dialog showed when it opened (its button and its name box), then closes it as
// the user would. When no dialog opens, nothing is recorded.
struct DialogProbe {
    std::vector<std::pair<QString, QString>> opened;
    void arm() {
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<ui::FoodEntryDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            opened.emplace_back(dialog->findChild<QPushButton*>("AddBtn")->text(),
                                dialog->findChild<QComboBox*>("CBFoodName")->currentText());
            dialog->reject();
        });
    }
};

TEST_F(FoodListTest, ToolbarFollowsTheSelection) {
    open(stateWith(tenFoods()));
    EXPECT_FALSE(part<QToolButton>(list, "DelBtn")->isEnabled());
    EXPECT_FALSE(part<QToolButton>(list, "EditBtn")->isEnabled());
    struct Case {
        std::vector<int> rows;
        bool del, edit;
    };
    for (const Case& c :
         {Case{{3}, true, true}, Case{{1, 4}, true, false}, Case{{2, 5, 7}, true, false}, Case{{6}, true, true}}) {
        select(part<QTreeView>(list, "ListView1"), c.rows);
        EXPECT_EQ(part<QToolButton>(list, "DelBtn")->isEnabled(), c.del) << c.rows.size();
        EXPECT_EQ(part<QToolButton>(list, "EditBtn")->isEnabled(), c.edit) << c.rows.size();
    }
    // Clicking the empty area clears the selection, and both go off again.
    QTest::mouseClick(part<QTreeView>(list, "ListView1")->viewport(), Qt::LeftButton, {},
                      emptyArea(part<QTreeView>(list, "ListView1")));
    EXPECT_TRUE(list->selectedFoods().empty());
    EXPECT_FALSE(part<QToolButton>(list, "DelBtn")->isEnabled());
    EXPECT_FALSE(part<QToolButton>(list, "EditBtn")->isEnabled());
}

TEST_F(FoodListTest, DeletingRemovesExactlyTheSelectedEntries) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Delete key" : "DelBtn");
        open(stateWith(tenFoods()));
        select(part<QTreeView>(list, "ListView1"), {2, 5, 7});
        if (byKey)
            QTest::keyClick(part<QTreeView>(list, "ListView1"), Qt::Key_Delete);
        else
            QTest::mouseClick(part<QToolButton>(list, "DelBtn"), Qt::LeftButton);
        EXPECT_EQ(foodNames(), (std::vector<std::string>{"f0", "f1", "f3", "f4", "f6", "f8", "f9"}));
        EXPECT_EQ(part<QTreeView>(list, "ListView1")->model()->rowCount(), 7);
        EXPECT_FALSE(part<QToolButton>(list, "DelBtn")->isEnabled());
        EXPECT_FALSE(part<QToolButton>(list, "EditBtn")->isEnabled());
        EXPECT_TRUE(recorder.boxes.empty());
    }
}

TEST_F(FoodListTest, DeleteKeyWhileRenamingBelongsToTheEditor) {
    open(stateWith(tenFoods()));
    click(part<QTreeView>(list, "ListView1"), 3);
    QTest::keyClick(part<QTreeView>(list, "ListView1"), Qt::Key_F2);
    QWidget* editor =
        part<QTreeView>(list, "ListView1")->indexWidget(part<QTreeView>(list, "ListView1")->model()->index(3, 0));
    ASSERT_NE(editor, nullptr);
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->selectedText(), QStringLiteral("f3"));
    QTest::keyClick(editor, Qt::Key_Delete); // erases the selected name in the box
    QTest::keyClick(part<QTreeView>(list, "ListView1"), Qt::Key_Delete);
    EXPECT_EQ(document->foods().size(), 10u);
    EXPECT_EQ(line->text(), QString());

    // The edit itself goes through: the entry takes the typed name.
    line->insert(QStringLiteral("牛乳")); // typed through the input method
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits once the editor has seen the key
    EXPECT_EQ(document->foods()[3].name, text::toCp932("牛乳"));

    // Once the edit is over, Delete deletes again.
    QTest::keyClick(part<QTreeView>(list, "ListView1"), Qt::Key_Delete);
    EXPECT_EQ(document->foods().size(), 9u);
}

TEST_F(FoodListTest, DoubleClickEditsOneAddsWithNoneAndIgnoresSeveral) {
    open(stateWith({foodEntry("bread"), foodEntry("milk"), foodEntry("eggs"), foodEntry("ham")}));
    DialogProbe probe;
    QWidget* viewport = part<QTreeView>(list, "ListView1")->viewport();

    // One entry: the dialog in edit mode for it. The entry was selected already, which a single click would
    // take for the start of renaming it: the double click must not leave a name editor behind.
    click(part<QTreeView>(list, "ListView1"), 1);
    probe.arm();
    doubleClick(viewport, centreOf(part<QTreeView>(list, "ListView1"), 1));
    ASSERT_EQ(probe.opened.size(), 1u);
    EXPECT_EQ(probe.opened[0], std::make_pair(QStringLiteral("変更"), QStringLiteral("milk")));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(part<QTreeView>(list, "ListView1")->indexWidget(part<QTreeView>(list, "ListView1")->model()->index(1, 0)),
              nullptr);

    // Two or more: nothing.
    click(part<QTreeView>(list, "ListView1"), 0);
    probe.arm();
    doubleClick(viewport, centreOf(part<QTreeView>(list, "ListView1"), 2), Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->selectedFoods().size(), 3u);
    EXPECT_EQ(probe.opened.size(), 1u);

    // The empty area: the selection goes and the dialog opens in add mode.
    probe.arm();
    doubleClick(viewport, emptyArea(part<QTreeView>(list, "ListView1")));
    ASSERT_EQ(probe.opened.size(), 2u);
    EXPECT_EQ(probe.opened[1].first, QStringLiteral("追加"));
    EXPECT_EQ(list->findChild<ui::FoodEntryDialog*>(), nullptr); // released when its modal loop ended
    EXPECT_EQ(document->foods().size(), 4u);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(FoodListTest, TheKeyboardReachesTheToolbarAddsWithInsertAndChangesWithReturn) {
    open(stateWith({foodEntry("bread"), foodEntry("milk"), foodEntry("eggs")}));
    list->activateWindow();
    auto* foods = part<QTreeView>(list, "ListView1");
    foods->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return foods->hasFocus(); }));
    // Tab: the palette, then the toolbar's enabled buttons in their order; a click leaves the focus alone.
    ui::FoodListWindow::setIconFileChooserForTests([](QWidget*) { return QStringList(); });
    QTest::mouseClick(part<QToolButton>(list, "AddIconBtn"), Qt::LeftButton);
    ui::FoodListWindow::setIconFileChooserForTests({});
    EXPECT_TRUE(foods->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), part<QListView>(list, "ListView2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), part<QToolButton>(list, "AddBtn"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), part<QToolButton>(list, "AddIconBtn")) << "past the disabled buttons";

    DialogProbe probe;
    const struct {
        const char* name;
        const char* focused;
        Qt::Key key;
        std::vector<int> selected;
        QString opened; // the dialog's button, or nothing
    } cases[] = {
        {"Space on the add button", "AddBtn", Qt::Key_Space, {}, "追加"},
        {"Return on the add button", "AddBtn", Qt::Key_Return, {}, "追加"},
        {"Return on the change button", "EditBtn", Qt::Key_Return, {1}, "変更"},
        {"Insert in the list", "ListView1", Qt::Key_Insert, {}, "追加"},
        {"Insert with a row selected", "ListView1", Qt::Key_Insert, {2}, "追加"},
        {"Return on the one selected row", "ListView1", Qt::Key_Return, {1}, "変更"},
        {"keypad Enter on the one selected row", "ListView1", Qt::Key_Enter, {2}, "変更"},
        {"Return with two rows selected", "ListView1", Qt::Key_Return, {0, 2}, ""},
        {"Return with none selected", "ListView1", Qt::Key_Return, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foods->clearSelection();
        if (!c.selected.empty()) select(foods, c.selected);
        auto* target = list->findChild<QWidget*>(c.focused);
        target->setFocus();
        probe.opened.clear();
        probe.arm();
        QTest::keyClick(target, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(probe.opened.empty());
            continue;
        }
        ASSERT_EQ(probe.opened.size(), 1u);
        EXPECT_EQ(probe.opened[0].first, c.opened);
        if (c.opened == "変更") {
            EXPECT_EQ(probe.opened[0].second.toStdString(), foodNames()[size_t(c.selected[0])]);
        }
    }
    EXPECT_EQ(document->foods().size(), 3u);
}

TEST_F(FoodListTest, EditReportsADateItCannotRead) {
    open(stateWith({foodEntry("bread", "31/31/31")}));
    DialogProbe probe;
    probe.arm();
    click(part<QTreeView>(list, "ListView1"), 0);
    QTest::mouseClick(part<QToolButton>(list, "EditBtn"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe.opened.empty());
    EXPECT_EQ(recorder.reports(), QStringList{QStringLiteral("'31/31/31' は日付ではありません.")});
}

TEST_F(FoodListTest, HeaderClickSortsAscendingAndStablyEveryTime) {
    // Dates compare as texts: "1/5/2003" < "10/1/2002" < "9/30/2002"; b and c are equal and keep their order.
    open(stateWith({foodEntry("b", "10/1/2002"), foodEntry("a", "9/30/2002"), foodEntry("c", "10/1/2002"),
                    foodEntry("d", "1/5/2003")}));
    click(part<QTreeView>(list, "ListView1"), 1); // "a"
    QHeaderView* header = part<QTreeView>(list, "ListView1")->header();
    const QPoint purchaseHeader(header->sectionViewportPosition(1) + 10, header->height() / 2);
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, purchaseHeader);
        EXPECT_EQ(foodNames(), (std::vector<std::string>{"d", "b", "c", "a"})) << round;
        EXPECT_EQ(document->sortColumn(), 1);
        EXPECT_EQ(list->selectedFoods(), std::vector<size_t>{3}) << "the selection follows its entry";
        EXPECT_EQ(part<QTreeView>(list, "ListView1")->model()->index(0, 0).data().toString(), QStringLiteral("d"));
    }
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(FoodListTest, ShowingRecomputesUntilAnUnreadableDateAndStillOpens) {
    clock = [] { return encodeDate(2024, 6, 10) + 0.5; };
    open(stateWith({foodEntry("fresh", "2024/06/01", "2024/06/20", -1, 2),
                    foodEntry("near", "2024/06/01", "2024/06/11", -1, 0),
                    foodEntry("none", "2024/06/01", "-----", -1, -1), foodEntry("bad", "2024/06/01", "junk", -1, 0),
                    foodEntry("after", "2024/06/01", "2024/06/01", -1, 0)}));
    list->hide();

    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = list->isVisible();
        list->close();
    });
    list->showModal();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(recorder.reports(), QStringList{QStringLiteral("'junk' は日付ではありません.")});
    std::vector<int> statuses;
    for (const Food& food : document->foods())
        statuses.push_back(food.status);
    EXPECT_EQ(statuses, (std::vector<int>{0, 1, -1, 0, 0}));

    // The view shows the new ball of the first entry.
    const QPixmap decoration =
        qvariant_cast<QPixmap>(part<QTreeView>(list, "ListView1")->model()->index(0, 0).data(Qt::DecorationRole));
    EXPECT_EQ(decoration.toImage().copy(0, 0, 16, 16).convertToFormat(QImage::Format_ARGB32),
              ui::statusBallImage(0).convertToFormat(QImage::Format_ARGB32));
}

TEST_F(FoodListTest, DropFromThePaletteAddsFoodsAndNothingElseIsAccepted) {
    clock = [] { return encodeDate(2024, 6, 10) + 0.75; };
    open(stateWith({foodEntry("x")}, 3));
    select(part<QListView>(list, "ListView2"), {2, 0});
    ASSERT_EQ(list->selectedIcons(), (std::vector<size_t>{0, 2}));

    // From anywhere else: refused, whether over the list or dropped on it. Another fridge's palette offers the
    // same kind of data, with rows of its own icons.
    ui::FridgeDocument otherDocument(folder() + "other/");
    otherDocument.replaceContents(stateWith({}, 3));
    ui::PaletteModel otherPalette(otherDocument, nullptr);
    std::unique_ptr<QMimeData> foreign(otherPalette.mimeData({otherPalette.index(0, 0)}));
    QMimeData text;
    text.setText(QStringLiteral("icon0"));
    const QPoint at = emptyArea(part<QTreeView>(list, "ListView1"));
    for (const QMimeData* mime : {static_cast<const QMimeData*>(foreign.get()), static_cast<const QMimeData*>(&text)}) {
        // Qt's views take a drag in on its kind of data alone; the moves over the list decide.
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(part<QTreeView>(list, "ListView1")->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(part<QTreeView>(list, "ListView1")->viewport(), &move);
        EXPECT_FALSE(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(part<QTreeView>(list, "ListView1")->viewport(), &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    EXPECT_EQ(document->foods().size(), 1u);
    EXPECT_EQ(document->sortColumn(), 0);

    // From the palette: one food per dragged (selected) icon, at the end, in palette order.
    QModelIndexList dragged;
    for (int row : {2, 0})
        dragged.append(part<QListView>(list, "ListView2")->model()->index(row, 0));
    std::unique_ptr<QMimeData> mime(part<QListView>(list, "ListView2")->model()->mimeData(dragged));
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(part<QTreeView>(list, "ListView1")->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(part<QTreeView>(list, "ListView1")->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(part<QTreeView>(list, "ListView1")->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(foodNames(), (std::vector<std::string>{"x", "icon0", "icon2"}));
    const std::vector<std::string> expected{"2024/06/10", "-----", ""};
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(textsOf(document->foods()[i]), expected);
        EXPECT_EQ(document->foods()[i].status, -1);
    }
    EXPECT_EQ(document->foods()[1].icon, 0);
    EXPECT_EQ(document->foods()[2].icon, 2);
    EXPECT_EQ(document->sortColumn(), -1);
    EXPECT_EQ(part<QTreeView>(list, "ListView1")->model()->rowCount(), 3);

    // Later foods still go to the end; a header click sorts normally again.
    document->addFood(-1, {"a", encodeDate(2024, 6, 10), -1.0, ""});
    EXPECT_EQ(foodNames().back(), "a");
    QHeaderView* header = part<QTreeView>(list, "ListView1")->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(10, header->height() / 2));
    EXPECT_EQ(foodNames(), (std::vector<std::string>{"a", "icon0", "icon2", "x"}));
    EXPECT_EQ(document->sortColumn(), 0);
}

TEST_F(FoodListTest, SavedWidthsAndFoodsComeBack) {
    open(stateWith({foodEntry("c"), foodEntry("a"), foodEntry("b")}));
    part<QTreeView>(list, "ListView1")->header()->resizeSection(0, 120);
    part<QTreeView>(list, "ListView1")->header()->resizeSection(3, 50);
    part<QSplitter>(list, "Splitter1")->setSizes({200, part<QSplitter>(list, "Splitter1")->width() - 203});
    ASSERT_EQ(part<QTreeView>(list, "ListView1")->width(), 200);
    document->saveFoods();

    // Loaded and never shown, the window saves the widths it loaded, not those of unlaid widgets.
    makeWindow();
    EXPECT_EQ(document->layout().foods.width, 200);
    document->addFood(-1, {"d", encodeDate(2024, 6, 10), -1.0, ""});
    document->saveFoods(); // as the program's ending does
    list.reset();

    makeWindow();
    EXPECT_EQ(document->layout().foods.width, 200);
    std::vector<int> widths;
    for (const ListColumn& column : document->layout().foods.columns)
        widths.push_back(column.width);
    EXPECT_EQ(widths, (std::vector<int>{120, 75, 75, 50}));
    EXPECT_EQ(foodNames(), (std::vector<std::string>{"a", "b", "c", "d"}));
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    EXPECT_EQ(part<QTreeView>(list, "ListView1")->width(), 200);
    EXPECT_EQ(part<QTreeView>(list, "ListView1")->header()->sectionSize(0), 120);
    EXPECT_EQ(part<QTreeView>(list, "ListView1")->model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("賞味期限"));
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(FoodListTest, ABrokenStoreIsReportedAndTheWindowStillWorks) {
    list.reset(); // its save on the way out would replace the file
    writeFile("Foods.kvk", "XXXX and more");
    makeWindow();
    EXPECT_EQ(recorder.reports(), QStringList{QStringLiteral("不正なストリーム フォーマット.")});
    EXPECT_TRUE(document->foods().empty());
    EXPECT_EQ(part<QTreeView>(list, "ListView1")->model()->columnCount(), 4);
    EXPECT_TRUE(document->foodsLoaded());
}

TEST_F(FoodListTest, LayoutOfTheWindow) {
    open(stateWith({}));
    EXPECT_EQ(list->windowTitle(), QStringLiteral("食品リスト"));
    EXPECT_EQ(list->size(), QSize(578, 278));
    EXPECT_EQ(QRect(part<QTreeView>(list, "ListView1")->mapTo(list.get(), QPoint()),
                    part<QTreeView>(list, "ListView1")->size()),
              QRect(0, 40, 353, 238));
    EXPECT_EQ(part<QListView>(list, "ListView2")->mapTo(list.get(), QPoint()), QPoint(356, 40));
    EXPECT_EQ(part<QListView>(list, "ListView2")->width(), 222);
    EXPECT_EQ(part<QSplitter>(list, "Splitter1")->handleWidth(), 3);
    EXPECT_EQ(part<QToolButton>(list, "AddBtn")->toolTip(), QStringLiteral("ｱｲｺﾝ無しで追加"));
    EXPECT_EQ(part<QToolButton>(list, "AddIconBtn")->geometry(), QRect(112, 8, 25, 25));
    // The food list narrows down to 3 pixels and no further.
    part<QSplitter>(list, "Splitter1")->setSizes({0, 575});
    EXPECT_EQ(part<QTreeView>(list, "ListView1")->width(), 3);
}

TEST_F(FoodListTest, PaletteIconsCanBeDraggedThoughThePaletteKeepsThemArranged) {
    // The layout's static arrangement used to switch dragging off, so that pressing on an icon and moving drew a
    // rubber band instead.
    EXPECT_EQ(part<QListView>(list, "ListView2")->movement(), QListView::Static);
    EXPECT_TRUE(part<QListView>(list, "ListView2")->dragEnabled());
    EXPECT_FALSE(part<QListView>(list, "ListView2")->viewport()->acceptDrops());
}

TEST_F(FoodListTest, AFullDateFitsTheStoredDateColumnAndTheCurrentRowIsOnlyFramed) {
    ui::installFontSubstitutes();
    open(stateWith({foodEntry("x", "2026/12/16", "2026/12/28")}));
    ASSERT_EQ(part<QTreeView>(list, "ListView1")->header()->sectionSize(1), 75);
    // The text of a cell keeps the style's focus margin plus one pixel from each edge.
    QStyle* style = part<QTreeView>(list, "ListView1")->style();
    const int margin =
        style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, part<QTreeView>(list, "ListView1")) + 1;
    const QFontMetricsF metrics(part<QTreeView>(list, "ListView1")->font());
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("2026/12/28")) + 2 * margin, 75.0);
    for (int column = 1; column <= 2; ++column)
        EXPECT_LE(metrics.horizontalAdvance(
                      part<QTreeView>(list, "ListView1")->model()->headerData(column, Qt::Horizontal).toString()),
                  part<QTreeView>(list, "ListView1")->header()->sectionSize(column) - 8);

    // The current row without a selection: a dotted frame, its inside left as the background is.
    QStyleOptionFocusRect focus;
    focus.rect = QRect(0, 0, 40, 12);
    focus.palette = part<QTreeView>(list, "ListView1")->palette();
    focus.state = QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    QImage row(40, 12, QImage::Format_RGB32);
    row.fill(Qt::white);
    {
        QPainter painter(&row);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, part<QTreeView>(list, "ListView1"));
    }
    for (int y = 1; y < 11; ++y)
        for (int x = 1; x < 39; ++x)
            ASSERT_EQ(row.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    EXPECT_NE(row.pixel(0, 0), qRgb(255, 255, 255));
}

// The names of the order fixture, code page 932, with their places in Windows' order (equal names share one).
std::vector<std::pair<int, std::string>> namesInWindowsOrder() {
    std::ifstream in(KIVAK_TEST_DATA "/collation/names_in_windows_order.txt", std::ios::binary);
    std::vector<std::pair<int, std::string>> names;
    std::string line;
    while (std::getline(in, line))
        if (!line.starts_with("#")) {
            const size_t tab = line.find('\t');
            names.emplace_back(std::stoi(line.substr(0, tab)), line.substr(tab + 1, line.rfind('\t') - tab - 1));
        }
    return names;
}

} // namespace

// Stored in any order, the names come back from the store, and from a click on the name header after one on the
// memo header, in Windows' order, whatever locale the program was started in.
TEST_F(FoodListTest, NamesStandInWindowsOrderUnderAnyLocale) {
    const auto names = namesInWindowsOrder();
    ASSERT_GT(names.size(), 400u);
    std::map<std::string, int> placeOf;
    for (const auto& [place, name] : names)
        placeOf[name] = place;
    std::vector<Food> shuffled;
    for (size_t i = 0; i < names.size(); ++i) {
        Food food = foodEntry("", "2024/01/01", "-----", -1, -1, std::to_string(i % 7));
        food.name = names[(i * 389) % names.size()].second; // 389 is prime to the count: every name once
        shuffled.push_back(food);
    }
    auto expectWindowsOrder = [&](const char* when) {
        std::vector<int> places;
        for (const Food& food : document->foods())
            places.push_back(placeOf.at(food.name.str()));
        EXPECT_EQ(places.size(), names.size()) << when;
        EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << when;
        const QModelIndex first = part<QTreeView>(list, "ListView1")->model()->index(0, 0);
        EXPECT_EQ(first.data().toString().toStdString(), text::fromCp932(names.front().second)) << when;
    };
    const char* savedLang = std::getenv("LANG");
    const std::optional<std::string> saved = savedLang ? std::optional<std::string>(savedLang) : std::nullopt;
    for (const char* lang : {"C.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(lang);
        ::setenv("LANG", lang, 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_COLLATE");
        text::setCollationLocale("");
        makeWindow();
        open(stateWith(shuffled));
        document->saveFoods();
        makeWindow(); // read as at start-up, which sorts by name
        expectWindowsOrder("after loading");
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        QHeaderView* header = part<QTreeView>(list, "ListView1")->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
        EXPECT_EQ(document->sortColumn(), 3);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(10, header->height() / 2));
        expectWindowsOrder("after clicks on the memo and the name header");
    }
    if (saved)
        ::setenv("LANG", saved->c_str(), 1);
    else
        ::unsetenv("LANG");
    text::setCollationLocale("");
}

} // namespace kivak::test
