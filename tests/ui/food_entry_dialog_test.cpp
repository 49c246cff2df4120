// The food entry dialog driven as a user drives it: real widgets, real keys, the settings file in a
// temporary program directory and a real food list window receiving the foods.
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cmath>
#include <functional>
#include <memory>

#include "core/text/clock.h"
#include "core/text/dates.h"
#include "core/text/text.h"
#include "test_support.h"
#include "ui/document/fridge_document.h"
#include "ui/widgets/cp932_limit.h"
#include "ui/windows/date_edit.h"
#include "ui/windows/food_entry_dialog.h"
#include "ui/windows/food_list_window.h"

namespace {

using namespace kivak::test;
namespace ui = kivak::ui;

// The food an edit-mode dialog changes: the selected one, as the food list opens it.
size_t editedRow(const ui::FoodListWindow& list) {
    // With nothing selected row 0 stands in, even when the list is empty. That is enough for the
    // tests that only open an edit dialog, look at it and release it.
    const std::vector<size_t> selected = list.selectedFoods();
    return selected.empty() ? 0 : selected.front();
}

// --- Add mode ---------------------------------------------------------------------------------------------

TEST_F(AddFoodDlgTest, AddModeOpensWithTodayTheDefaultNameAndNoBestBefore) {
    auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    Controls c(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("食品の追加"));
    EXPECT_EQ(dialog->size(), QSize(312, 162));
    EXPECT_EQ(c.add->text(), QStringLiteral("追加"));
    EXPECT_TRUE(c.add->isDefault());
    EXPECT_EQ(c.name->currentText(), QStringLiteral("食品名"));
    EXPECT_EQ(c.purchase->dateValue(), kToday);
    // The best-before picker holds today from the start although it is disabled, so ticking the
    // box offers a sensible date at once.
    EXPECT_EQ(c.bestBefore->dateValue(), kToday);
    EXPECT_FALSE(c.hasBestBefore->isChecked());
    EXPECT_FALSE(c.bestBefore->isEnabled());
    EXPECT_TRUE(c.memo->text().isEmpty());
    EXPECT_EQ(c.purchase->text(), QStringLiteral("2024/05/10"));

    // Keyboard focus belongs to the active window only, so the dialog must be shown and active
    // before the focus is asked for.
    showActive(dialog);
    EXPECT_EQ(QApplication::focusWidget(), c.name);
    EXPECT_EQ(c.name->lineEdit()->selectedText(), QStringLiteral("食品名")) << "typing replaces the default name";
    // A fixed dialog in the middle of the screen, with a close box but no minimise or maximise button.
    EXPECT_EQ(dialog->frameGeometry().center(), dialog->screen()->geometry().center());
    // Equal least and greatest sizes are what keep the user from resizing the dialog.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint) || flags.testFlag(Qt::WindowMaximizeButtonHint) ||
                 flags.testFlag(Qt::WindowContextHelpButtonHint));
    release(dialog);
}

TEST_F(AddFoodDlgTest, AddingKeepsEveryFieldAndSelectsTheNameForTheNext) {
    auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    Controls c(dialog);
    showActive(dialog);

    // Selecting the whole default name first makes the typed keys replace it instead of joining
    // it.
    c.name->lineEdit()->selectAll();
    type(c.name, QStringLiteral("牛乳"));
    c.purchase->setDateValue(kivak::encodeDate(2024, 5, 8));
    c.hasBestBefore->setChecked(true);
    c.bestBefore->setDateValue(kivak::encodeDate(2024, 5, 12));
    c.memo->setText(QStringLiteral("ﾄﾞｱﾎﾟｹｯﾄ"));
    c.add->click();

    ASSERT_EQ(document->foods().size(), 1u);
    // The row's texts run name, purchase date, best-before date, memo; the other tests compare
    // foods in the same order.
    EXPECT_EQ(foodRow(0), (QStringList{"牛乳", "2024/05/08", "2024/05/12", "ﾄﾞｱﾎﾟｹｯﾄ"}));
    EXPECT_EQ(document->foods()[0].icon, -1);
    EXPECT_EQ(document->foods()[0].status, 1) << "two days ahead is near";

    // In add mode the dialog stays open with all its fields kept, so several similar foods can go
    // in one after another. The name alone is selected, ready to be typed over.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(c.name->currentText(), QStringLiteral("牛乳"));
    EXPECT_EQ(c.purchase->dateValue(), kivak::encodeDate(2024, 5, 8));
    EXPECT_TRUE(c.hasBestBefore->isChecked());
    EXPECT_TRUE(c.bestBefore->isEnabled());
    EXPECT_EQ(c.bestBefore->dateValue(), kivak::encodeDate(2024, 5, 12));
    EXPECT_EQ(c.memo->text(), QStringLiteral("ﾄﾞｱﾎﾟｹｯﾄ"));
    EXPECT_EQ(QApplication::focusWidget(), c.name);
    EXPECT_EQ(c.name->lineEdit()->selectedText(), QStringLiteral("牛乳"));
    EXPECT_EQ(c.history(), QStringList{"牛乳"});

    // Enter in the name box is the same press, and the same name goes in again.
    QTest::keyClick(c.name, Qt::Key_Return);
    // Nothing filters duplicates: a second press with the same fields gives a second, equal food,
    // and the name enters the history once more.
    ASSERT_EQ(document->foods().size(), 2u);
    EXPECT_EQ(foodRow(1), foodRow(0));
    EXPECT_EQ(c.history(), (QStringList{"牛乳", "牛乳"}));
    EXPECT_TRUE(dialog->isVisible());
    release(dialog);
}

TEST_F(AddFoodDlgTest, UntouchedDialogAddsTheDefaultNameWithoutBestBefore) {
    auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    Controls c(dialog);
    // Ticked and unticked again: the picker still shows a date, but none is passed on.
    c.hasBestBefore->setChecked(true);
    c.hasBestBefore->setChecked(false);
    EXPECT_FALSE(c.bestBefore->isEnabled());
    c.add->click();
    ASSERT_EQ(document->foods().size(), 1u);
    // Five dashes are the list's text for a food without a best-before date, and its status is
    // then -1, where a near date gave 1.
    EXPECT_EQ(foodRow(0), (QStringList{"食品名", "2024/05/10", "-----", ""}));
    EXPECT_EQ(document->foods()[0].status, -1);
    EXPECT_EQ(c.history(), QStringList{"食品名"});
    release(dialog);
}

TEST_F(AddFoodDlgTest, EmptyNameShowsTheErrorAndChangesNothing) {
    // One name is in the history beforehand, so that a refused press which still added or dropped
    // a name would show.
    writeFile("Kivak.ini", "DefFood0=Tea\r\n");
    // A best-before value of -1.0 means that there is none.
    document->addFood(-1, {"Jam", kToday, -1.0, ""});
    for (bool editMode : {false, true}) {
        SCOPED_TRACE(editMode ? "edit mode" : "add mode");
        // Both modes share one recorder, so it is emptied to let each round count its own boxes.
        recorder.clear();
        auto* dialog = editMode ? opened(new ui::FoodEntryDialog(*document, foodList.get(), editedRow(*foodList),
                                                                 {"Jam", kToday, -1.0, ""}))
                                : opened(new ui::FoodEntryDialog(*document, foodList.get()));
        Controls c(dialog);
        showActive(dialog);
        c.name->setEditText(QString());
        // The focus is put on the memo on purpose: finding it on the name afterwards proves that
        // the dialog moved it there after the error. Enter in the memo also shows that the refusal
        // does not depend on a click.
        c.memo->setFocus();
        QTest::keyClick(c.memo, Qt::Key_Return);

        EXPECT_EQ(recorder.errorDialogs(), QStringList{kErrorNoName});
        // The line above looks at the error dialogs alone; this count rules out a box of another
        // kind beside it.
        EXPECT_EQ(recorder.boxes.size(), 1u);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), c.name);
        EXPECT_EQ(c.history(), QStringList{"Tea"});
        ASSERT_EQ(document->foods().size(), 1u);
        EXPECT_EQ(foodRow(0), (QStringList{"Jam", "2024/05/10", "-----", ""}));
        release(dialog);
    }
    // Read after both dialogs are gone, since the history is written when a dialog is destroyed.
    // The file must come out with the same bytes.
    EXPECT_EQ(readFile("Kivak.ini"), QByteArray("DefFood0=Tea\r\n"));
}

TEST_F(AddFoodDlgTest, BlankNameIsNotEmpty) {
    auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    Controls c(dialog);
    // Only a name of no characters at all is refused. Two blanks pass, and they are stored
    // untrimmed.
    c.name->setEditText(QStringLiteral("  "));
    c.add->click();
    EXPECT_TRUE(recorder.boxes.empty());
    ASSERT_EQ(document->foods().size(), 1u);
    EXPECT_EQ(document->foods()[0].name, "  ");
    release(dialog);
}

// --- Edit mode --------------------------------------------------------------------------------------------

TEST_F(AddFoodDlgTest, EditModeOpensWithTheFood) {
    struct Case {
        const char* label;
        DateValue bestBefore;
        bool ticked;
        DateValue shownBestBefore;
    };
    // The fraction is a part of a day. The pickers keep whole days, so 1 April plus 0.75 must read
    // back as plain 1 April.
    const DateValue purchase = kivak::encodeDate(2024, 4, 1) + 0.75;
    // Without a best-before date the disabled picker shows the purchase date, here 1 April, and
    // not today. The last row marks the border: 0.0 is a real date and ticks the box, while -1.0
    // does not.
    const Case cases[] = {
        {"with a best-before date", kivak::encodeDate(2024, 6, 30) + 0.5, true, kivak::encodeDate(2024, 6, 30)},
        {"without one", -1.0, false, kivak::encodeDate(2024, 4, 1)},
        {"0.0 is a date", 0.0, true, 0.0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.label);
        auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get(), editedRow(*foodList),
                                                      {cp932("卵"), purchase, t.bestBefore, cp932("10個")}));
        Controls c(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("食品の編集"));
        EXPECT_EQ(c.add->text(), QStringLiteral("変更"));
        EXPECT_EQ(c.name->currentText(), QStringLiteral("卵"));
        EXPECT_EQ(c.purchase->dateValue(), kivak::encodeDate(2024, 4, 1));
        EXPECT_EQ(c.hasBestBefore->isChecked(), t.ticked);
        EXPECT_EQ(c.bestBefore->isEnabled(), t.ticked);
        EXPECT_EQ(c.bestBefore->dateValue(), t.shownBestBefore);
        EXPECT_EQ(c.memo->text(), QStringLiteral("10個"));
        release(dialog);
    }
}

TEST_F(AddFoodDlgTest, ChangeAppliesAndClosesWithOk) {
    // Left stands for a setting that is not the dialog's own; it has to survive when the history
    // is written.
    writeFile("Kivak.ini", bytes("Left=3\r\nDefFood0=" + cp932("卵") + "\r\n"));
    document->addFood(-1, {"Ham", kToday, -1.0, ""});
    document->addFood(-1, {cp932("卵"), kToday, -1.0, ""});
    // The second food is selected before the dialog is built, because editedRow reads the
    // selection to tell which food is changed.
    part<QTreeView>(foodList, "ListView1")
        ->selectionModel()
        ->select(part<QTreeView>(foodList, "ListView1")->model()->index(1, 0),
                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    auto* dialog = opened(
        new ui::FoodEntryDialog(*document, foodList.get(), editedRow(*foodList), {cp932("卵"), kToday, -1.0, ""}));
    // The modal call returns only when the dialog closes, so the fields are filled and the key
    // pressed from the callback, while the dialog is running.
    const int result = runModal(dialog, [](Controls& c) {
        c.name->setEditText(QStringLiteral("ゆで卵"));
        c.hasBestBefore->setChecked(true);
        c.bestBefore->setDateValue(kivak::encodeDate(2024, 5, 20));
        c.memo->setText(QStringLiteral("半熟"));
        // Key_Enter is the number pad's key, while the other tests send Key_Return; both must
        // press the default button.
        QTest::keyClick(c.memo, Qt::Key_Enter);
    });
    EXPECT_EQ(result, ui::FoodEntryDialog::ResultOk);
    // A change closes the dialog, unlike an addition, which leaves it open for the next food.
    EXPECT_FALSE(dialog->isVisible());
    // The document's history has the new name in front at once, while the file still holds the old
    // one until the dialog is released.
    EXPECT_EQ(document->nameHistory().names(), (std::vector<std::string>{cp932("ゆで卵"), cp932("卵")}));

    // The count is unchanged and the first food untouched: the edit replaced the selected row and
    // added none.
    EXPECT_EQ(document->foods().size(), 2u);
    EXPECT_EQ(foodRow(0), (QStringList{"Ham", "2024/05/10", "-----", ""}));
    EXPECT_EQ(foodRow(1), (QStringList{"ゆで卵", "2024/05/10", "2024/05/20", "半熟"}));

    // Its caller releases it, and the history is written then.
    release(dialog);
    EXPECT_EQ(readFile("Kivak.ini"),
              bytes("Left=3\r\nDefFood0=" + cp932("ゆで卵") + "\r\nDefFood1=" + cp932("卵") + "\r\n"));
}

TEST_F(AddFoodDlgTest, ClosingChangesNoFood) {
    struct Case {
        const char* label;
        std::function<void(ui::FoodEntryDialog*, Controls&)> close;
    };
    // Three ways out that have to end alike, each tried in both modes, which makes six rounds on
    // the same single food.
    const Case cases[] = {
        {"閉じる", [](ui::FoodEntryDialog*, Controls& c) { c.close->click(); }},
        {"Esc", [](ui::FoodEntryDialog*, Controls& c) { QTest::keyClick(c.memo, Qt::Key_Escape); }},
        {"close box", [](ui::FoodEntryDialog* d, Controls&) { d->close(); }},
    };
    document->addFood(-1, {"Ham", kToday, -1.0, ""});
    part<QTreeView>(foodList, "ListView1")
        ->selectionModel()
        ->select(part<QTreeView>(foodList, "ListView1")->model()->index(0, 0),
                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (const Case& t : cases) {
        for (bool editMode : {false, true}) {
            SCOPED_TRACE(std::string(t.label) + (editMode ? " in edit mode" : " in add mode"));
            auto* dialog = editMode ? opened(new ui::FoodEntryDialog(*document, foodList.get(), editedRow(*foodList),
                                                                     {"Ham", kToday, -1.0, ""}))
                                    : opened(new ui::FoodEntryDialog(*document, foodList.get()));
            const int result = runModal(dialog, [&](Controls& c) {
                // The fields are changed before closing, so a way out that applied them would show
                // up as Bacon in the list.
                c.name->setEditText(QStringLiteral("Bacon"));
                c.memo->setText(QStringLiteral("x"));
                t.close(dialog, c);
            });
            EXPECT_EQ(result, ui::FoodEntryDialog::ResultCancel);
            // The dialog is destroyed before the foods are checked, so its destructor is covered
            // by the test as well.
            delete dialog;
            ASSERT_EQ(document->foods().size(), 1u);
            EXPECT_EQ(foodRow(0), (QStringList{"Ham", "2024/05/10", "-----", ""}));
        }
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

// --- Name history -----------------------------------------------------------------------------------------

TEST_F(AddFoodDlgTest, HistoryIsReadUpToTheFirstGap) {
    // A null file means that none is written, while an empty one puts a file of no bytes in place;
    // both give an empty history.
    struct Case {
        const char* label;
        QByteArray file;
        QStringList names;
    };
    // Reading stops at the first number that is missing or has no value, so with DefFood0,
    // DefFood2 and DefFood3 only A is read. Keys match in either case and in any order of lines.
    // The value starts right after the first equals sign and keeps its blanks, so "deffood1= b=c "
    // gives " b=c ". DefFood10 is past the last number read.
    const Case cases[] = {
        {"no file", {}, {}},
        {"empty file", "", {}},
        {"gap after DefFood0", "DefFood0=A\r\nDefFood2=C\r\nDefFood3=D\r\n", {"A"}},
        {"gap at DefFood3", "DefFood0=A\r\nDefFood1=B\r\nDefFood2=C\r\nDefFood4=E\r\n", {"A", "B", "C"}},
        {"empty value is a gap", "DefFood0=A\r\nDefFood1=\r\nDefFood2=C\r\n", {"A"}},
        {"order of lines, case, blanks and '=' in names", "deffood1= b=c \nLeft=1\nDEFFOOD0=A\n", {"A", " b=c "}},
        {"at most ten",
         "DefFood0=0\r\nDefFood1=1\r\nDefFood2=2\r\nDefFood3=3\r\nDefFood4=4\r\nDefFood5=5\r\n"
         "DefFood6=6\r\nDefFood7=7\r\nDefFood8=8\r\nDefFood9=9\r\nDefFood10=10\r\n",
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.label);
        // Releasing the dialog of the round before wrote a settings file, so it has to go, or the
        // "no file" case would find one.
        QFile::remove(filePath("Kivak.ini"));
        if (!t.file.isNull()) writeFile("Kivak.ini", t.file);
        auto* dialog = opened(
            new ui::FoodEntryDialog(*document, foodList.get(), editedRow(*foodList), {"Kept", kToday, -1.0, ""}));
        Controls c(dialog);
        EXPECT_EQ(c.history(), t.names);
        EXPECT_EQ(c.name->currentText(), QStringLiteral("Kept")) << "loading leaves the name box alone";
        release(dialog);
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(AddFoodDlgTest, HistoryKeepsTenNewestFirstAndIsWrittenAtDestruction) {
    // The history starts full, with n9 the newest and n0 the oldest, between two settings that are
    // not its own.
    writeFile("Kivak.ini", "Left=5\r\nDefFood0=n9\r\nDefFood1=n8\r\nDefFood2=n7\r\nDefFood3=n6\r\nDefFood4=n5\r\n"
                           "DefFood5=n4\r\nDefFood6=n3\r\nDefFood7=n2\r\nDefFood8=n1\r\nDefFood9=n0\r\nTop=6\r\n");
    auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    Controls c(dialog);
    c.name->setEditText(QStringLiteral("n10"));
    c.add->click();
    // The new name goes in front and pushes the others down by one, so n0 falls off the end.
    EXPECT_EQ(c.history(), (QStringList{"n10", "n9", "n8", "n7", "n6", "n5", "n4", "n3", "n2", "n1"}));
    c.name->setEditText(QStringLiteral("n8"));
    c.add->click();
    // A name already in the list is not moved but put in front again: n8 now stands both first and
    // fourth, and n1 has dropped out to keep ten.
    EXPECT_EQ(c.history(), (QStringList{"n8", "n10", "n9", "n8", "n7", "n6", "n5", "n4", "n3", "n2"}));
    EXPECT_EQ(readFile("Kivak.ini").count("DefFood"), 10) << "nothing written before the dialog goes";
    release(dialog);
    // Each value is replaced on its own line, so Left and Top keep their places before and after
    // the names.
    EXPECT_EQ(readFile("Kivak.ini"),
              QByteArray("Left=5\r\nDefFood0=n8\r\nDefFood1=n10\r\nDefFood2=n9\r\nDefFood3=n8\r\nDefFood4=n7\r\n"
                         "DefFood5=n6\r\nDefFood6=n5\r\nDefFood7=n4\r\nDefFood8=n3\r\nDefFood9=n2\r\nTop=6\r\n"));
}

TEST_F(AddFoodDlgTest, KeysAboveTheHistoryStayAndComeBackOnceTheGapIsFilled) {
    writeFile("Kivak.ini", "DefFood0=A\r\nDefFood2=C\r\nDefFood3=D\r\n");
    auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    Controls c(dialog);
    c.name->setEditText(QStringLiteral("New"));
    c.add->click();
    release(dialog);
    // The gap at DefFood1 ended the reading after A, so the history is New and A. DefFood0 is
    // replaced in place, and DefFood1, which had no line, is added at the end. DefFood2 and
    // DefFood3 lie above the two names and are left alone.
    EXPECT_EQ(readFile("Kivak.ini"), QByteArray("DefFood0=New\r\nDefFood2=C\r\nDefFood3=D\r\nDefFood1=A\r\n"));

    dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    // With DefFood1 filled the reading no longer stops there, so the next dialog finds C and D
    // again.
    EXPECT_EQ(Controls(dialog).history(), (QStringList{"New", "A", "C", "D"}));
    release(dialog);
}

TEST_F(AddFoodDlgTest, OpenAndCloseWithoutFileLeavesAnEmptyFile) {
    auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    // Opening the dialog only reads; the file first appears when the dialog is released, even if
    // there is no name to put in it.
    EXPECT_FALSE(fileExists("Kivak.ini"));
    release(dialog);
    ASSERT_TRUE(fileExists("Kivak.ini"));
    EXPECT_EQ(readFile("Kivak.ini"), QByteArray());
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(AddFoodDlgTest, FailedHistoryWriteIsReportedAndTheDialogStillGoes) {
    // A directory where the settings file belongs: no file to read, and none can replace it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Kivak.ini"));
    auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    // A QPointer turns null by itself when its object is destroyed, so it can be asked after the
    // release, when the plain pointer may no longer be used.
    QPointer<ui::FoodEntryDialog> alive(dialog);
    Controls(dialog).add->click();
    release(dialog);
    EXPECT_TRUE(alive.isNull());
    const QString path = QDir(dir.path()).absoluteFilePath("Kivak.ini");
    // The write fails during destruction and is reported through the standard report, with the
    // full path and a closing full stop, instead of stopping the release.
    EXPECT_EQ(recorder.reports(), QStringList{QStringLiteral("ファイル %1 を作成できません.").arg(path)});
}

// --- Keys -------------------------------------------------------------------------------------------------

TEST_F(AddFoodDlgTest, AcceleratorsAndTabOrder) {
    auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    Controls c(dialog);
    showActive(dialog);

    // The key goes to the dialog and not to a field, so the focus can only move through the
    // label's or the box's accelerator.
    QTest::keyClick(dialog, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), c.memo);
    QTest::keyClick(dialog, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), c.purchase);
    QTest::keyClick(dialog, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), c.name);
    EXPECT_EQ(c.name->lineEdit()->selectedText(), QStringLiteral("食品名"));

    // Alt+L focuses the box and toggles it, and the best-before picker follows.
    QTest::keyClick(dialog, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), c.hasBestBefore);
    EXPECT_TRUE(c.hasBestBefore->isChecked());
    EXPECT_TRUE(c.bestBefore->isEnabled());
    QTest::keyClick(dialog, Qt::Key_L, Qt::AltModifier);
    EXPECT_FALSE(c.hasBestBefore->isChecked());
    EXPECT_FALSE(c.bestBefore->isEnabled());
    // Left ticked for the walk below, because Tab passes over a disabled widget and would skip the
    // best-before picker.
    c.hasBestBefore->setChecked(true);

    // Tab walks name, purchase, check box, best-before, memo, the two buttons, and round again.
    c.name->setFocus();
    // The walk starts on the name, so the name comes last here and closes the circle.
    const QList<QWidget*> order{c.purchase, c.hasBestBefore, c.bestBefore, c.memo, c.add, c.close, c.name};
    for (QWidget* expected : order) {
        // Each key goes to the widget that has the focus at that moment, so every step starts
        // where the last one really ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
    EXPECT_EQ(c.name->lineEdit()->selectedText(), QStringLiteral("食品名")) << "tabbing in selects the name";
    EXPECT_TRUE(document->foods().empty());
    release(dialog);
}

TEST_F(AddFoodDlgTest, EnterPressesAddFromEveryField) {
    auto* dialog = opened(new ui::FoodEntryDialog(*document, foodList.get()));
    Controls c(dialog);
    showActive(dialog);
    // A disabled widget takes no focus or keys, so the best-before picker has to be enabled before
    // its turn.
    c.hasBestBefore->setChecked(true);
    const QList<QWidget*> fields{c.name, c.purchase, c.hasBestBefore, c.bestBefore, c.memo, c.add};
    for (QWidget* field : fields) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Six fields make six presses, each adding one food. The history then holds the same name six
    // times, still within the ten it keeps.
    EXPECT_EQ(document->foods().size(), static_cast<size_t>(fields.size()));
    EXPECT_EQ(c.history().size(), fields.size());
    EXPECT_TRUE(dialog->isVisible());
    release(dialog);
}

} // namespace
