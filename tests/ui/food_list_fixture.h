#pragma once
// The food list window in a temporary program directory, with small builders for foods and palette icons and
// helpers that click rows the way a user does.
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model.h"
#include "core/text/clock.h"
#include "core/text/text.h"
#include "test_support.h"
#include "ui/document/fridge_document.h"
#include "ui/windows/food_list_window.h"

namespace kivak::test {

inline Image solidImage(int size, uint32_t argb) {
    return {size, size, std::vector<uint32_t>(size_t(size) * size, argb)};
}

// A food as the list holds it; texts are UTF-8 here and code page 932 in the food.
inline Food foodEntry(const std::string& name, const std::string& purchase = "2024/01/01",
                      const std::string& bestBefore = "-----", int icon = -1, int status = -1,
                      const std::string& memo = "") {
    Food food;
    food.name = text::toCp932(name);
    food.purchaseText = text::toCp932(purchase);
    food.bestBeforeText = text::toCp932(bestBefore);
    food.memo = text::toCp932(memo);
    food.icon = icon;
    food.status = status;
    return food;
}

// The purchase text, the best-before text and the memo, as the list shows them.
inline std::vector<std::string> textsOf(const Food& food) {
    return {food.purchaseText.str(), food.bestBeforeText.str(), food.memo.str()};
}

// The colour of palette icon i: distinct per icon, so a picture tells which icon it is.
inline uint32_t iconColour(int i) {
    return 0xFF000000u | uint32_t(0x102030 * (i + 1));
}

// The layout's state with the given foods and `icons` palette icons captioned "icon0", "icon1", ...
inline FridgeContents stateWith(std::vector<Food> foods, int icons = 0) {
    FridgeContents state = FridgeContents::fromLayout();
    state.foods = std::move(foods);
    for (int i = 0; i < icons; ++i) {
        state.icons32.images.push_back(solidImage(32, iconColour(i)));
        state.icons16.images.push_back(solidImage(16, iconColour(i)));
        state.palette.push_back({"icon" + std::to_string(i), i, -1, {}});
    }
    return state;
}

class FoodListTest : public TempDirTest {
protected:
    std::unique_ptr<ui::FridgeDocument> document;
    std::unique_ptr<ui::FoodListWindow> list;
    std::unique_ptr<QAbstractItemModelTester> foodModelTester;
    std::unique_ptr<QAbstractItemModelTester> paletteModelTester;
    // The document's clock: the system's unless a test fixes it.
    Clock clock = now;

    void SetUp() override {
        TempDirTest::SetUp();
        makeWindow();
    }
    // A new document over the files as they are now, read as the program reads them at start-up, and a window
    // over it. Both item models are checked throughout by Qt's model tester, which fails the test at the first
    // notification that does not fit the change.
    void makeWindow() {
        foodModelTester.reset();
        paletteModelTester.reset();
        list.reset();
        document = std::make_unique<ui::FridgeDocument>(
            folder(), DateContext{DateFormat("yyyy/mm/dd"), std::nullopt, [this] { return clock(); }});
        ui::guarded([this] { document->loadFoods(); });
        list = std::make_unique<ui::FoodListWindow>(*document);
        foodModelTester = std::make_unique<QAbstractItemModelTester>(
            part<QTreeView>(list, "ListView1")->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        paletteModelTester = std::make_unique<QAbstractItemModelTester>(
            part<QListView>(list, "ListView2")->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override {
        foodModelTester.reset();
        paletteModelTester.reset();
        list.reset();
        document.reset();
        TempDirTest::TearDown();
    }

    // Puts the contents in and shows the window (not modally, so the test keeps control).
    void open(FridgeContents state) {
        document->replaceContents(std::move(state));
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    static QPoint centreOf(QAbstractItemView* view, int row) {
        return view->visualRect(view->model()->index(row, 0)).center();
    }
    static void click(QAbstractItemView* view, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, centreOf(view, row));
    }
    // Clicks the rows one after another with Ctrl held after the first, as a user picks several.
    static void select(QAbstractItemView* view, const std::vector<int>& rows) {
        for (size_t i = 0; i < rows.size(); ++i)
            click(view, rows[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    }
    // A double click as the window system delivers it: press, release, double click, release.
    static void doubleClick(QWidget* viewport, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mousePress(viewport, Qt::LeftButton, modifiers, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, modifiers, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, at);
    }
    // A point below the last row: the list's empty area.
    static QPoint emptyArea(QAbstractItemView* view) {
        return {view->viewport()->width() / 2, view->viewport()->height() - 3};
    }

    std::vector<std::string> foodNames() const {
        std::vector<std::string> names;
        for (const Food& food : document->foods())
            names.push_back(text::fromCp932(food.name));
        return names;
    }
    std::vector<std::string> paletteCaptions() const {
        std::vector<std::string> captions;
        QAbstractItemModel* model = part<QListView>(list, "ListView2")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            captions.push_back(model->index(row, 0).data().toString().toStdString());
        return captions;
    }
};

} // namespace kivak::test
