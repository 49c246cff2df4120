#pragma once
// The food list window in a temporary program directory, with small builders for foods and palette icons and
// helpers that click rows the way a user does.
#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UFoodList.h"
#include "core/clock.h"
#include "core/model.h"
#include "core/text.h"

namespace kivak::test {

inline Image solidImage(int size, uint32_t argb) {
    return {size, size, std::vector<uint32_t>(size_t(size) * size, argb)};
}

// A food as the list holds it; texts are UTF-8 here and code page 932 in the entry.
inline ListItem foodEntry(const std::string& name, const std::string& purchase = "2024/01/01",
                          const std::string& bestBefore = "-----", int icon = -1, int status = -1,
                          const std::string& memo = "") {
    ListItem item;
    item.caption = text::toCp932(name);
    item.subItems = {text::toCp932(purchase), text::toCp932(bestBefore), text::toCp932(memo)};
    item.imageIndex = icon;
    item.stateIndex = status;
    return item;
}

// The colour of palette icon i: distinct per icon, so a picture tells which icon it is.
inline uint32_t iconColour(int i) {
    return 0xFF000000u | uint32_t(0x102030 * (i + 1));
}

// The layout's state with the given foods and `icons` palette icons captioned "icon0", "icon1", ...
inline FoodListState stateWith(std::vector<ListItem> foods, int icons = 0) {
    FoodListState state = FoodListState::fromLayout();
    state.listView1.items = std::move(foods);
    for (int i = 0; i < icons; ++i) {
        state.imageList2.images.push_back(solidImage(32, iconColour(i)));
        state.imageList3.images.push_back(solidImage(16, iconColour(i)));
        ListItem icon;
        icon.caption = "icon" + std::to_string(i);
        icon.imageIndex = i;
        state.listView2.items.push_back(icon);
    }
    return state;
}

class FoodListTest : public TempDirTest {
protected:
    std::unique_ptr<TFoodList> list;
    std::string savedDateFormat;

    void SetUp() override {
        TempDirTest::SetUp();
        savedDateFormat = shortDateFormat();
        setShortDateFormat("yyyy/mm/dd");
        list = std::make_unique<TFoodList>();
    }
    void TearDown() override {
        list.reset();
        setShortDateFormat(savedDateFormat);
        setClockForTests({});
        TempDirTest::TearDown();
    }

    // Puts the state in and shows the window (not modally, so the test keeps control).
    void open(FoodListState state) {
        list->replaceStateForTests(std::move(state));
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
        for (const ListItem& food : list->foods())
            names.push_back(text::fromCp932(food.caption));
        return names;
    }
    std::vector<std::string> paletteCaptions() const {
        std::vector<std::string> captions;
        QAbstractItemModel* model = list->ListView2->model();
        for (int row = 0; row < model->rowCount(); ++row)
            captions.push_back(model->index(row, 0).data().toString().toStdString());
        return captions;
    }
};

} // namespace kivak::test
