// The date pickers' calendars and range, driven by mouse and keys in the food entry dialog.
#include <QCalendarWidget>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>

#include "test_support.h"
#include "ui/windows/date_edit.h"

namespace {

using namespace kivak::test;
namespace ui = kivak::ui;

// Date value 0.0 is the earliest date the program keeps; anything before it is "no date".
TEST_F(AddFoodDlgTest, PickersGoBackNoFurtherThanTheEarliestKeptDate) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    showActive(dialog);
    c.hasBestBefore->setChecked(true);
    for (DateEdit* picker : {c.purchase, c.bestBefore}) {
        SCOPED_TRACE(picker->objectName().toStdString());
        EXPECT_EQ(picker->minimumDate(), QDate(1899, 12, 30));
        EXPECT_EQ(picker->calendarWidget()->minimumDate(), QDate(1899, 12, 30));
        picker->setDateValue(kivak::encodeDate(1800, 1, 1));
        EXPECT_EQ(picker->dateValue(), 0.0);
        // A year back by key from 1900 stops at the earliest date.
        picker->setDateValue(kivak::encodeDate(1900, 3, 1));
        picker->setFocus();
        picker->setCurrentSection(QDateTimeEdit::YearSection);
        QTest::keyClick(picker, Qt::Key_Down);
        QTest::keyClick(picker, Qt::Key_Down);
        EXPECT_GE(picker->dateValue(), 0.0);
        picker->setDateValue(0.0);
    }
    c.add->click();
    ASSERT_EQ(document->foods().size(), 1u);
    EXPECT_EQ(foodRow(0).mid(1, 2), (QStringList{"1899/12/30", "1899/12/30"}));
    release(dialog);
}

class DatePickerRuleTest : public AddFoodDlgTest {
protected:
    // Drops the calendar down by a click on the picker's arrow, as the user does.
    static QWidget* openCalendar(DateEdit* picker) {
        QStyleOptionComboBox option;
        option.initFrom(picker);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        const QRect arrow =
            picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, picker);
        QTest::mouseClick(picker, Qt::LeftButton, {}, arrow.center());
        QWidget* popup = picker->calendarWidget()->window();
        EXPECT_TRUE(popup->isVisible());
        return popup;
    }
    static QTableView* calendarGrid(DateEdit* picker) {
        return picker->calendarWidget()->findChild<QTableView*>("qt_calendar_calendarview");
    }
    // Clicks the shown month's cell for `day`; days 8 to 21 occur once on every page of the calendar.
    static void clickDay(DateEdit* picker, int day) {
        QTableView* grid = calendarGrid(picker);
        QAbstractItemModel* model = grid->model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex cell = model->index(row, column);
                if (model->data(cell).toString() == QString::number(day)) {
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
                    return;
                }
            }
        ADD_FAILURE() << "no cell for day " << day;
    }

    // The rule on one dialog: closing without choosing keeps the date and sends none; a chosen date stays.
    void checkRule(ui::FoodEntryDialog* dialog) {
        Controls c(dialog);
        c.hasBestBefore->setChecked(true);
        for (DateEdit* picker : {c.purchase, c.bestBefore}) {
            SCOPED_TRACE(picker->objectName().toStdString());
            picker->setDateValue(kivak::encodeDate(2024, 5, 10));
            QSignalSpy changes(picker, &QDateEdit::dateChanged);

            QWidget* popup = openCalendar(picker);
            QTest::keyClick(calendarGrid(picker), Qt::Key_Escape);
            EXPECT_FALSE(popup->isVisible());
            EXPECT_EQ(picker->dateValue(), kivak::encodeDate(2024, 5, 10)) << "Esc";

            popup = openCalendar(picker);
            QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-5, -5));
            EXPECT_FALSE(popup->isVisible());
            EXPECT_EQ(picker->dateValue(), kivak::encodeDate(2024, 5, 10)) << "click outside";
            EXPECT_EQ(changes.count(), 0) << "no date is sent back when nothing was chosen";

            popup = openCalendar(picker);
            clickDay(picker, 15);
            EXPECT_FALSE(popup->isVisible());
            EXPECT_EQ(picker->dateValue(), kivak::encodeDate(2024, 5, 15)) << "a click chooses";

            // A date changed by keys in the field, then the calendar opened and closed unchosen.
            picker->setFocus();
            picker->setCurrentSection(QDateTimeEdit::DaySection);
            QTest::keyClick(picker, Qt::Key_Up);
            EXPECT_EQ(picker->dateValue(), kivak::encodeDate(2024, 5, 16));
            popup = openCalendar(picker);
            QTest::keyClick(calendarGrid(picker), Qt::Key_Escape);
            EXPECT_EQ(picker->dateValue(), kivak::encodeDate(2024, 5, 16)) << "the typed date is not undone";

            // Keys in the calendar move the date the picker holds; closing keeps it.
            popup = openCalendar(picker);
            QTest::keyClick(calendarGrid(picker), Qt::Key_Down);
            EXPECT_EQ(picker->dateValue(), kivak::encodeDate(2024, 5, 23));
            QTest::keyClick(calendarGrid(picker), Qt::Key_Escape);
            EXPECT_FALSE(popup->isVisible());
            EXPECT_EQ(picker->dateValue(), kivak::encodeDate(2024, 5, 23));

            // Enter in the calendar chooses the date it stands on.
            popup = openCalendar(picker);
            QTest::keyClick(calendarGrid(picker), Qt::Key_Left);
            QTest::keyClick(calendarGrid(picker), Qt::Key_Return);
            EXPECT_FALSE(popup->isVisible());
            EXPECT_EQ(picker->dateValue(), kivak::encodeDate(2024, 5, 22));
        }
    }
};

TEST_F(DatePickerRuleTest, HoldsInTheFirstDialogAndInEveryLaterOne) {
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round == 1 ? "first dialog" : "later dialog");
        auto* dialog = round == 2 ? new ui::FoodEntryDialog(*document, foodList.get(), 0, {"x", kToday, kToday, ""})
                                  : new ui::FoodEntryDialog(*document, foodList.get());
        showActive(dialog);
        checkRule(dialog);
        // What the pickers hold is what goes to the food list.
        const size_t before = document->foods().size();
        if (round != 2) {
            Controls(dialog).add->click();
            ASSERT_EQ(document->foods().size(), before + 1);
            EXPECT_EQ(foodRow(before).mid(1, 2), (QStringList{"2024/05/22", "2024/05/22"}));
        }
        release(dialog);
    }
}

TEST_F(DatePickerRuleTest, KeyboardDropsTheCalendarDown) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    showActive(dialog);
    for (QKeyCombination key : {QKeyCombination(Qt::Key_F4), QKeyCombination(Qt::AltModifier, Qt::Key_Down)}) {
        c.purchase->setFocus();
        QTest::keyClick(c.purchase, key.key(), key.keyboardModifiers());
        QWidget* popup = c.purchase->calendarWidget()->window();
        EXPECT_TRUE(popup->isVisible());
        QTest::keyClick(calendarGrid(c.purchase), Qt::Key_Escape);
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(c.purchase->dateValue(), kToday);
    }
    // A disabled picker stays shut.
    QTest::keyClick(c.bestBefore, Qt::Key_F4);
    EXPECT_FALSE(c.bestBefore->calendarWidget()->window()->isVisible());
    release(dialog);
}

} // namespace
