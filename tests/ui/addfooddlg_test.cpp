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

#include "Cp932Limit.h"
#include "DateEdit.h"
#include "TestSupport.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/text.h"
#include "food_entry_dialog.h"
#include "food_list_window.h"
#include "fridge_document.h"

namespace {

namespace ui = kivak::ui;
using kivak::DateValue;
using kivak::ui::DateEdit;

std::string cp932(const char* utf8) {
    return kivak::text::toCp932(utf8);
}

QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Types text as the keyboard delivers it, one character per key press (QTest's own typing knows ASCII only).
void type(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

const QString kErrorNoName = QStringLiteral("食品名が指定されていません｡");

// The dialog's controls, found by their layout names.
struct Controls {
    explicit Controls(ui::FoodEntryDialog* dialog)
        : name(dialog->findChild<QComboBox*>("CBFoodName")), purchase(dialog->findChild<DateEdit*>("DateTimePicker1")),
          hasBestBefore(dialog->findChild<QCheckBox*>("CheckBox1")),
          bestBefore(dialog->findChild<DateEdit*>("DateTimePicker2")), memo(dialog->findChild<QLineEdit*>("EMemo")),
          add(dialog->findChild<QPushButton*>("AddBtn")), close(dialog->findChild<QPushButton*>("CloseBtn")) {}
    QComboBox* name;
    DateEdit* purchase;
    QCheckBox* hasBestBefore;
    DateEdit* bestBefore;
    QLineEdit* memo;
    QPushButton* add;
    QPushButton* close;

    // The name box and the memo in turn, focused and emptied, each with the line edit holding its text.
    void forEachEmptiedTextBox(const std::function<void(QWidget* box, QLineEdit* edit)>& check) const {
        for (QWidget* box : {static_cast<QWidget*>(name), static_cast<QWidget*>(memo)}) {
            SCOPED_TRACE(box->objectName().toStdString());
            QLineEdit* edit = box == name ? name->lineEdit() : memo;
            box->setFocus();
            edit->clear();
            check(box, edit);
        }
    }

    QStringList history() const {
        QStringList items;
        for (int i = 0; i < name->count(); ++i)
            items << name->itemText(i);
        return items;
    }
};

class AddFoodDlgTest : public kivak::test::TempDirTest {
protected:
    // 2024-05-10 08:30 throughout.
    const DateValue kNow = kivak::encodeDate(2024, 5, 10) + 8.5 / 24;
    const DateValue kToday = kivak::encodeDate(2024, 5, 10);
    std::unique_ptr<ui::FridgeDocument> document;
    std::unique_ptr<ui::FoodListWindow> foodList;

    void SetUp() override {
        TempDirTest::SetUp();
        kivak::setClockForTests([this] { return kNow; });
        kivak::setShortDateFormat("yyyy/mm/dd");
        document = std::make_unique<ui::FridgeDocument>();
        foodList = std::make_unique<ui::FoodListWindow>(*document);
    }
    void TearDown() override {
        foodList.reset();
        document.reset();
        kivak::setShortDateFormat({});
        kivak::setClockForTests({});
        TempDirTest::TearDown();
    }

    // Shown and active, as the food list leaves it for the user.
    static void showActive(ui::FoodEntryDialog* dialog) {
        dialog->show();
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    }

    // Destroys the dialog as its release after the modal loop does.
    static void release(ui::FoodEntryDialog* dialog) {
        dialog->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the dialog's modal loop with `user` acting inside it; returns the loop's result.
    static int runModal(ui::FoodEntryDialog* dialog, std::function<void(Controls&)> user) {
        QTimer::singleShot(0, dialog, [dialog, user] {
            QApplication::setActiveWindow(dialog);
            Controls c(dialog);
            user(c);
        });
        return dialog->exec();
    }

    QStringList foodRow(size_t index) const {
        const kivak::Food& food = document->foods().at(index);
        QStringList row{kivak::ui::fromCp932(food.name)};
        for (const std::string* text : {&food.purchaseText, &food.bestBeforeText, &food.memo})
            row << kivak::ui::fromCp932(*text);
        return row;
    }
};

// --- Add mode ---------------------------------------------------------------------------------------------

TEST_F(AddFoodDlgTest, AddModeOpensWithTodayTheDefaultNameAndNoBestBefore) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("食品の追加"));
    EXPECT_EQ(dialog->size(), QSize(312, 162));
    EXPECT_EQ(c.add->text(), QStringLiteral("追加"));
    EXPECT_TRUE(c.add->isDefault());
    EXPECT_EQ(c.name->currentText(), QStringLiteral("食品名"));
    EXPECT_EQ(c.purchase->dateValue(), kToday);
    EXPECT_EQ(c.bestBefore->dateValue(), kToday);
    EXPECT_FALSE(c.hasBestBefore->isChecked());
    EXPECT_FALSE(c.bestBefore->isEnabled());
    EXPECT_TRUE(c.memo->text().isEmpty());
    EXPECT_EQ(c.purchase->text(), QStringLiteral("2024/05/10"));

    showActive(dialog);
    EXPECT_EQ(QApplication::focusWidget(), c.name);
    EXPECT_EQ(c.name->lineEdit()->selectedText(), QStringLiteral("食品名")) << "typing replaces the default name";
    // A fixed dialog in the middle of the screen, with a close box but no minimise or maximise button.
    EXPECT_EQ(dialog->frameGeometry().center(), dialog->screen()->geometry().center());
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint) || flags.testFlag(Qt::WindowMaximizeButtonHint) ||
                 flags.testFlag(Qt::WindowContextHelpButtonHint));
    release(dialog);
}

TEST_F(AddFoodDlgTest, AddingKeepsEveryFieldAndSelectsTheNameForTheNext) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    showActive(dialog);

    c.name->lineEdit()->selectAll();
    type(c.name, QStringLiteral("牛乳"));
    c.purchase->setDateValue(kivak::encodeDate(2024, 5, 8));
    c.hasBestBefore->setChecked(true);
    c.bestBefore->setDateValue(kivak::encodeDate(2024, 5, 12));
    c.memo->setText(QStringLiteral("ﾄﾞｱﾎﾟｹｯﾄ"));
    c.add->click();

    ASSERT_EQ(document->foods().size(), 1u);
    EXPECT_EQ(foodRow(0), (QStringList{"牛乳", "2024/05/08", "2024/05/12", "ﾄﾞｱﾎﾟｹｯﾄ"}));
    EXPECT_EQ(document->foods()[0].icon, -1);
    EXPECT_EQ(document->foods()[0].status, 1) << "two days ahead is near";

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
    ASSERT_EQ(document->foods().size(), 2u);
    EXPECT_EQ(foodRow(1), foodRow(0));
    EXPECT_EQ(c.history(), (QStringList{"牛乳", "牛乳"}));
    EXPECT_TRUE(dialog->isVisible());
    release(dialog);
}

TEST_F(AddFoodDlgTest, UntouchedDialogAddsTheDefaultNameWithoutBestBefore) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    // Ticked and unticked again: the picker still shows a date, but none is passed on.
    c.hasBestBefore->setChecked(true);
    c.hasBestBefore->setChecked(false);
    EXPECT_FALSE(c.bestBefore->isEnabled());
    c.add->click();
    ASSERT_EQ(document->foods().size(), 1u);
    EXPECT_EQ(foodRow(0), (QStringList{"食品名", "2024/05/10", "-----", ""}));
    EXPECT_EQ(document->foods()[0].status, -1);
    EXPECT_EQ(c.history(), QStringList{"食品名"});
    release(dialog);
}

TEST_F(AddFoodDlgTest, EmptyNameShowsTheErrorAndChangesNothing) {
    writeFile("Kivak.ini", "DefFood0=Tea\r\n");
    document->addFood(-1, "Jam", kToday, -1.0, "");
    for (bool editMode : {false, true}) {
        SCOPED_TRACE(editMode ? "edit mode" : "add mode");
        recorder.clear();
        auto* dialog = editMode ? new ui::FoodEntryDialog(*document, foodList.get(), foodList->selectedFoods(), "Jam",
                                                          kToday, -1.0, "")
                                : new ui::FoodEntryDialog(*document, foodList.get());
        Controls c(dialog);
        showActive(dialog);
        c.name->setEditText(QString());
        c.memo->setFocus();
        QTest::keyClick(c.memo, Qt::Key_Return);

        EXPECT_EQ(recorder.errorDialogs(), QStringList{kErrorNoName});
        EXPECT_EQ(recorder.boxes.size(), 1u);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), c.name);
        EXPECT_EQ(c.history(), QStringList{"Tea"});
        ASSERT_EQ(document->foods().size(), 1u);
        EXPECT_EQ(foodRow(0), (QStringList{"Jam", "2024/05/10", "-----", ""}));
        release(dialog);
    }
    EXPECT_EQ(readFile("Kivak.ini"), QByteArray("DefFood0=Tea\r\n"));
}

TEST_F(AddFoodDlgTest, BlankNameIsNotEmpty) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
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
    const DateValue purchase = kivak::encodeDate(2024, 4, 1) + 0.75;
    const Case cases[] = {
        {"with a best-before date", kivak::encodeDate(2024, 6, 30) + 0.5, true, kivak::encodeDate(2024, 6, 30)},
        {"without one", -1.0, false, kivak::encodeDate(2024, 4, 1)},
        {"0.0 is a date", 0.0, true, 0.0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.label);
        auto* dialog = new ui::FoodEntryDialog(*document, foodList.get(), foodList->selectedFoods(), cp932("卵"),
                                               purchase, t.bestBefore, cp932("10個"));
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
    writeFile("Kivak.ini", bytes("Left=3\r\nDefFood0=" + cp932("卵") + "\r\n"));
    document->addFood(-1, "Ham", kToday, -1.0, "");
    document->addFood(-1, cp932("卵"), kToday, -1.0, "");
    foodList->foodView->selectionModel()->select(foodList->foodView->model()->index(1, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    auto* dialog =
        new ui::FoodEntryDialog(*document, foodList.get(), foodList->selectedFoods(), cp932("卵"), kToday, -1.0, "");
    QPointer<ui::FoodEntryDialog> alive(dialog);
    const int result = runModal(dialog, [](Controls& c) {
        c.name->setEditText(QStringLiteral("ゆで卵"));
        c.hasBestBefore->setChecked(true);
        c.bestBefore->setDateValue(kivak::encodeDate(2024, 5, 20));
        c.memo->setText(QStringLiteral("半熟"));
        QTest::keyClick(c.memo, Qt::Key_Enter);
    });
    EXPECT_EQ(result, ui::FoodEntryDialog::ResultOk);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(document->nameHistory().names(), (std::vector<std::string>{cp932("ゆで卵"), cp932("卵")}));

    EXPECT_EQ(document->foods().size(), 2u);
    EXPECT_EQ(foodRow(0), (QStringList{"Ham", "2024/05/10", "-----", ""}));
    EXPECT_EQ(foodRow(1), (QStringList{"ゆで卵", "2024/05/10", "2024/05/20", "半熟"}));

    // Released once the caller is back in the event loop, and the history is written then.
    EXPECT_FALSE(alive.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(readFile("Kivak.ini"),
              bytes("Left=3\r\nDefFood0=" + cp932("ゆで卵") + "\r\nDefFood1=" + cp932("卵") + "\r\n"));
}

TEST_F(AddFoodDlgTest, ClosingChangesNoFood) {
    struct Case {
        const char* label;
        std::function<void(ui::FoodEntryDialog*, Controls&)> close;
    };
    const Case cases[] = {
        {"閉じる", [](ui::FoodEntryDialog*, Controls& c) { c.close->click(); }},
        {"Esc", [](ui::FoodEntryDialog*, Controls& c) { QTest::keyClick(c.memo, Qt::Key_Escape); }},
        {"close box", [](ui::FoodEntryDialog* d, Controls&) { d->close(); }},
    };
    document->addFood(-1, "Ham", kToday, -1.0, "");
    foodList->foodView->selectionModel()->select(foodList->foodView->model()->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (const Case& t : cases) {
        for (bool editMode : {false, true}) {
            SCOPED_TRACE(std::string(t.label) + (editMode ? " in edit mode" : " in add mode"));
            auto* dialog = editMode ? new ui::FoodEntryDialog(*document, foodList.get(), foodList->selectedFoods(),
                                                              "Ham", kToday, -1.0, "")
                                    : new ui::FoodEntryDialog(*document, foodList.get());
            QPointer<ui::FoodEntryDialog> alive(dialog);
            const int result = runModal(dialog, [&](Controls& c) {
                c.name->setEditText(QStringLiteral("Bacon"));
                c.memo->setText(QStringLiteral("x"));
                t.close(dialog, c);
            });
            EXPECT_EQ(result, ui::FoodEntryDialog::ResultCancel);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(alive.isNull()) << "released after its modal loop";
            ASSERT_EQ(document->foods().size(), 1u);
            EXPECT_EQ(foodRow(0), (QStringList{"Ham", "2024/05/10", "-----", ""}));
        }
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

// --- Name history -----------------------------------------------------------------------------------------

TEST_F(AddFoodDlgTest, HistoryIsReadUpToTheFirstGap) {
    struct Case {
        const char* label;
        QByteArray file;
        QStringList names;
    };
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
        QFile::remove(filePath("Kivak.ini"));
        if (!t.file.isNull()) writeFile("Kivak.ini", t.file);
        auto* dialog =
            new ui::FoodEntryDialog(*document, foodList.get(), foodList->selectedFoods(), "Kept", kToday, -1.0, "");
        Controls c(dialog);
        EXPECT_EQ(c.history(), t.names);
        EXPECT_EQ(c.name->currentText(), QStringLiteral("Kept")) << "loading leaves the name box alone";
        release(dialog);
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(AddFoodDlgTest, HistoryKeepsTenNewestFirstAndIsWrittenAtDestruction) {
    writeFile("Kivak.ini", "Left=5\r\nDefFood0=n9\r\nDefFood1=n8\r\nDefFood2=n7\r\nDefFood3=n6\r\nDefFood4=n5\r\n"
                           "DefFood5=n4\r\nDefFood6=n3\r\nDefFood7=n2\r\nDefFood8=n1\r\nDefFood9=n0\r\nTop=6\r\n");
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    c.name->setEditText(QStringLiteral("n10"));
    c.add->click();
    EXPECT_EQ(c.history(), (QStringList{"n10", "n9", "n8", "n7", "n6", "n5", "n4", "n3", "n2", "n1"}));
    c.name->setEditText(QStringLiteral("n8"));
    c.add->click();
    EXPECT_EQ(c.history(), (QStringList{"n8", "n10", "n9", "n8", "n7", "n6", "n5", "n4", "n3", "n2"}));
    EXPECT_EQ(readFile("Kivak.ini").count("DefFood"), 10) << "nothing written before the dialog goes";
    release(dialog);
    EXPECT_EQ(readFile("Kivak.ini"),
              QByteArray("Left=5\r\nDefFood0=n8\r\nDefFood1=n10\r\nDefFood2=n9\r\nDefFood3=n8\r\nDefFood4=n7\r\n"
                         "DefFood5=n6\r\nDefFood6=n5\r\nDefFood7=n4\r\nDefFood8=n3\r\nDefFood9=n2\r\nTop=6\r\n"));
}

TEST_F(AddFoodDlgTest, KeysAboveTheHistoryStayAndComeBackOnceTheGapIsFilled) {
    writeFile("Kivak.ini", "DefFood0=A\r\nDefFood2=C\r\nDefFood3=D\r\n");
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    c.name->setEditText(QStringLiteral("New"));
    c.add->click();
    release(dialog);
    EXPECT_EQ(readFile("Kivak.ini"), QByteArray("DefFood0=New\r\nDefFood2=C\r\nDefFood3=D\r\nDefFood1=A\r\n"));

    dialog = new ui::FoodEntryDialog(*document, foodList.get());
    EXPECT_EQ(Controls(dialog).history(), (QStringList{"New", "A", "C", "D"}));
    release(dialog);
}

TEST_F(AddFoodDlgTest, OpenAndCloseWithoutFileLeavesAnEmptyFile) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    EXPECT_FALSE(fileExists("Kivak.ini"));
    release(dialog);
    ASSERT_TRUE(fileExists("Kivak.ini"));
    EXPECT_EQ(readFile("Kivak.ini"), QByteArray());
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(AddFoodDlgTest, FailedHistoryWriteIsReportedAndTheDialogStillGoes) {
    // A directory where the settings file belongs: no file to read, and none can replace it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Kivak.ini"));
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    QPointer<ui::FoodEntryDialog> alive(dialog);
    Controls(dialog).add->click();
    release(dialog);
    EXPECT_TRUE(alive.isNull());
    const QString path = QDir(dir.path()).absoluteFilePath("Kivak.ini");
    EXPECT_EQ(recorder.reports(), QStringList{QStringLiteral("ファイル %1 を作成できません.").arg(path)});
}

// --- Keys -------------------------------------------------------------------------------------------------

TEST_F(AddFoodDlgTest, AcceleratorsAndTabOrder) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    showActive(dialog);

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
    c.hasBestBefore->setChecked(true);

    // Tab walks name, purchase, check box, best-before, memo, the two buttons, and round again.
    c.name->setFocus();
    const QList<QWidget*> order{c.purchase, c.hasBestBefore, c.bestBefore, c.memo, c.add, c.close, c.name};
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
    EXPECT_EQ(c.name->lineEdit()->selectedText(), QStringLiteral("食品名")) << "tabbing in selects the name";
    EXPECT_TRUE(document->foods().empty());
    release(dialog);
}

TEST_F(AddFoodDlgTest, EnterPressesAddFromEveryField) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    showActive(dialog);
    c.hasBestBefore->setChecked(true);
    const QList<QWidget*> fields{c.name, c.purchase, c.hasBestBefore, c.bestBefore, c.memo, c.add};
    for (QWidget* field : fields) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
    }
    EXPECT_EQ(document->foods().size(), static_cast<size_t>(fields.size()));
    EXPECT_EQ(c.history().size(), fields.size());
    EXPECT_TRUE(dialog->isVisible());
    release(dialog);
}

// --- The 255-byte limit -----------------------------------------------------------------------------------

TEST(Cp932Limit, CutsWhatWasJustInsertedNeverWhatStoodThere) {
    struct Case {
        const char* label;
        QString before;
        int cursor;
        QString inserted;
        QString expected;
    };
    const QString a253 = QString(253, QLatin1Char('a'));
    const QString kana127 = QString(127, QChar(u'あ'));
    const Case cases[] = {
        {"a full-width character still fits", a253, 253, "あ", a253 + "あ"},
        {"two bytes do not fit into one", a253 + "b", 254, "あ", a253 + "b"},
        {"one byte fits", a253 + "b", 254, "c", a253 + "bc"},
        {"half-width katakana take one byte", kana127, 127, "ｱｲ", kana127 + "ｱ"},
        {"a paste in the middle keeps the tail", "ab" + a253, 1, "XYZ", "ab" + a253},
        {"a long paste keeps its beginning", QString(), 0, QString(300, QChar(u'字')), QString(127, QChar(u'字'))},
        {"a character outside the code page is refused", a253, 253, QStringLiteral("😀😀😀"), a253},
        {"é is refused, the text around the cursor stays", "ab", 1, QStringLiteral("é"), "ab"},
        {"a paste keeps what the code page holds", "[]", 1, QStringLiteral("a😀bé\u00A0c"), "[abc]"},
        {"a sign the code page holds elsewhere takes its two bytes", a253, 253, QStringLiteral("\u301C\u2212"),
         a253 + QStringLiteral("\u301C")},
    };
    kivak::ui::Cp932LimitValidator validator(255, nullptr);
    for (const Case& t : cases) {
        SCOPED_TRACE(t.label);
        QLineEdit edit;
        edit.setValidator(&validator);
        edit.setText(t.before);
        edit.setCursorPosition(t.cursor);
        edit.insert(t.inserted);
        EXPECT_EQ(edit.text(), t.expected);
        EXPECT_LE(kivak::ui::cp932Length(edit.text()), 255);
    }
}

TEST(Cp932Limit, TheCursorStaysAfterWhatWasKept) {
    kivak::ui::Cp932LimitValidator validator(255, nullptr);
    QLineEdit edit;
    edit.setValidator(&validator);
    edit.setText("ab");
    edit.setCursorPosition(1);
    edit.insert(QStringLiteral("x😀y"));
    EXPECT_EQ(edit.text(), "axyb");
    EXPECT_EQ(edit.cursorPosition(), 3);
}

TEST_F(AddFoodDlgTest, WhatTheCodePageCannotHoldIsRefusedWhereItIsTyped) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    showActive(dialog);
    // A wave dash as Linux input methods type it, then an emoji (one key, two UTF-16 units) and an é.
    const QString typed = QStringLiteral("ハム\u301Cチーズ");
    c.forEachEmptiedTextBox([&](QWidget* box, QLineEdit* edit) {
        type(box, typed);
        for (const QString& key : {QStringLiteral("😀"), QStringLiteral("é")}) {
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, key, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, key, Qt::NoModifier);
        }
        EXPECT_EQ(edit->text(), typed);
    });
    c.add->click();
    ASSERT_EQ(document->foods().size(), 1u);
    EXPECT_EQ(document->foods()[0].name, cp932("ハム～チーズ"));
    EXPECT_EQ(document->foods()[0].memo, cp932("ハム～チーズ"));
    release(dialog);
}

TEST_F(AddFoodDlgTest, NameAndMemoHoldAtMost255BytesOfCodePage932) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    showActive(dialog);
    const QString kana = QString(127, QChar(u'あ'));
    c.forEachEmptiedTextBox([&](QWidget* box, QLineEdit* edit) {
        type(box, kana);
        type(box, QStringLiteral("い"));
        EXPECT_EQ(edit->text(), kana) << "a character that does not fit is refused";
        QTest::keyClicks(box, QStringLiteral("x"));
        EXPECT_EQ(edit->text(), kana + "x");
    });
    c.add->click();
    ASSERT_EQ(document->foods().size(), 1u);
    EXPECT_EQ(document->foods()[0].name.size(), 255u);
    EXPECT_EQ(document->foods()[0].memo.size(), 255u);
    EXPECT_EQ(document->nameHistory().names().at(0).size(), 255u);
    release(dialog);
}

// --- Date pickers -----------------------------------------------------------------------------------------

TEST(DateEditFormat, ShortDateFormatInQtLetters) {
    struct Case {
        const char* shortFormat;
        const char* qtFormat;
    };
    const Case cases[] = {
        {"m/d/yy", "M'/'d'/'yy"},
        {"yyyy/mm/dd", "yyyy'/'MM'/'dd"},
        {"dd.mm.yyyy", "dd'.'MM'.'yyyy"},
        {"yyyy-MM-DD", "yyyy'-'MM'-'dd"},
        {"d'm", "d''''M"},
        {"yyy mm", "yyyy' 'MM"},
    };
    for (const Case& t : cases)
        EXPECT_EQ(DateEdit::qtDisplayFormat(t.shortFormat), QString::fromLatin1(t.qtFormat)) << t.shortFormat;
}

TEST_F(AddFoodDlgTest, PickersShowTheSameTextsAsTheFoodList) {
    const DateValue dates[] = {kivak::encodeDate(2024, 5, 10), kivak::encodeDate(1999, 12, 31),
                               kivak::encodeDate(2031, 1, 2)};
    for (const char* format : {"m/d/yy", "yyyy/mm/dd", "dd.mm.yyyy", "d-m-yyyy"}) {
        kivak::setShortDateFormat(format);
        for (DateValue date : dates) {
            auto* dialog =
                new ui::FoodEntryDialog(*document, foodList.get(), foodList->selectedFoods(), "x", date, date, "");
            Controls c(dialog);
            EXPECT_EQ(c.purchase->text(), kivak::ui::fromCp932(kivak::dateToStr(date))) << format;
            EXPECT_EQ(c.bestBefore->dateValue(), date);
            release(dialog);
        }
    }
}

// Date value 0.0 is the earliest date the program keeps; anything before it is "no date".
TEST_F(AddFoodDlgTest, PickersGoBackNoFurtherThanTheEarliestKeptDate) {
    kivak::setShortDateFormat("yyyy/mm/dd");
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
        auto* dialog = round == 2 ? new ui::FoodEntryDialog(*document, foodList.get(), foodList->selectedFoods(), "x",
                                                            kToday, kToday, "")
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
