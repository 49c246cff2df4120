// What a person sees of the lists and pickers: status balls that keep their colours on selected rows, the name's
// gap after its icon, a highlighted palette picture, the icon dialog's preview, date fields that go round, and one
// proportional font family everywhere.
#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <gtest/gtest.h>

#include "food_list_fixture.h"
#include "test_support.h"
#include "ui/models/food_models.h"
#include "ui/platform/look.h"
#include "ui/platform/pixmaps.h"
#include "ui/platform/window_manager.h"
#include "ui/widgets/food_views.h"
#include "ui/windows/date_edit.h"
#include "ui/windows/icon_file_dialog.h"

namespace {

using namespace kivak;
using namespace kivak::test;

// How many pixels of each of the ball's own colours (but white) a picture holds, in the rectangle given.
std::map<QRgb, int> ballColoursIn(const QImage& picture, const QRect& area, int ball) {
    std::map<QRgb, int> wanted;
    const QImage image = ui::statusBallImage(ball).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            // White is also the selected text's colour; the ball's own colours are the ones that tell.
            if (qAlpha(image.pixel(x, y)) == 255 && image.pixel(x, y) != 0xFFFFFFFFu) wanted[image.pixel(x, y)] = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (auto found = wanted.find(picture.pixel(x, y) | 0xFF000000u); found != wanted.end()) ++found->second;
    return wanted;
}

std::map<QRgb, int> ballColoursOf(int ball) {
    const QImage image = ui::statusBallImage(ball).convertToFormat(QImage::Format_ARGB32);
    return ballColoursIn(image, image.rect(), ball);
}

class ListLooksTest : public FoodListTest {};

TEST_F(ListLooksTest, StatusBallsKeepTheirColoursOnSelectedRowsWithAndWithoutFocus) {
    open(stateWith({foodEntry("fresh", "2024/01/01", "2030/01/01", 0, 0),
                    foodEntry("near", "2024/01/01", "2030/01/01", 0, 1),
                    foodEntry("expired", "2024/01/01", "2030/01/01", 0, 2)},
                   1));
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    part<QTreeView>(list, "ListView1")->selectAll();
    for (bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "without focus");
        (focused ? static_cast<QWidget*>(part<QTreeView>(list, "ListView1")) : part<QListView>(list, "ListView2"))
            ->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(part<QTreeView>(list, "ListView1")->hasFocus(), focused);
        const QImage shot =
            part<QTreeView>(list, "ListView1")->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            const QRect cell = part<QTreeView>(list, "ListView1")
                                   ->visualRect(part<QTreeView>(list, "ListView1")->model()->index(row, 0));
            EXPECT_EQ(ballColoursIn(shot, cell, row), ballColoursOf(row));
        }
    }
}

TEST_F(ListLooksTest, TheNameStandsClearOfItsIcon) {
    // Icon 4 is a light blue, which no pixel of the dark text has.
    open(stateWith({foodEntry("WWW", "2024/01/01", "-----", 4)}, 5));
    const QImage shot =
        part<QTreeView>(list, "ListView1")->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect cell =
        part<QTreeView>(list, "ListView1")->visualRect(part<QTreeView>(list, "ListView1")->model()->index(0, 0));
    // The icon's colour marks where it ends; the name's first dark pixel comes after the gap.
    int iconRight = -1, textLeft = -1;
    for (int x = cell.left(); x <= cell.right(); ++x)
        // The middle rows only, clear of the current row's dotted frame.
        for (int y = cell.center().y() - 3; y <= cell.center().y() + 3; ++y) {
            const QRgb pixel = shot.pixel(x, y);
            if (pixel == iconColour(4)) iconRight = x;
            if (iconRight >= 0 && x > iconRight && textLeft < 0 && qGray(pixel) < 96) textLeft = x;
        }
    ASSERT_GE(iconRight, 0);
    ASSERT_GT(textLeft, iconRight);
    EXPECT_GE(textLeft - iconRight - 1, ui::FoodNameDelegate::kNameGap);
    EXPECT_LE(textLeft - iconRight - 1, ui::FoodNameDelegate::kNameGap + 3);
}

TEST_F(ListLooksTest, ASelectedPaletteIconIsHighlightedItself) {
    open(stateWith({}, 2));
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    click(part<QListView>(list, "ListView2"), 1);
    const QImage shot =
        part<QListView>(list, "ListView2")->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The centre of each item's icon: above the caption.
    auto iconPixel = [&](QAbstractItemView* view, int row) {
        const QRect item = view->visualRect(view->model()->index(row, 0));
        return shot.pixel(item.center().x(), item.top() + 2 + 16);
    };
    EXPECT_EQ(iconPixel(part<QListView>(list, "ListView2"), 0), iconColour(0));
    const QColor highlight = part<QListView>(list, "ListView2")->palette().color(QPalette::Highlight);
    const QColor shown = QColor::fromRgb(iconPixel(part<QListView>(list, "ListView2"), 1));
    const QColor own = QColor::fromRgb(iconColour(1));
    // Half way between the icon's colour and the highlight, give or take rounding.
    EXPECT_NEAR(shown.red(), (own.red() + highlight.red()) / 2, 2);
    EXPECT_NEAR(shown.green(), (own.green() + highlight.green()) / 2, 2);
    EXPECT_NEAR(shown.blue(), (own.blue() + highlight.blue()) / 2, 2);
}

TEST(IconFileDialog, KeepsItsSettingsAndPreviewsAnIconAsItWillBeStored) {
    ui::IconFileDialog dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("OPDlg"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ｱｲｺﾝの追加"));
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("ｱｲｺﾝ (*.ico)")});
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("ico"));
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    RecordingDialogs recorder;
    const QString icons = QStringLiteral(KIVAK_TEST_DATA "/icons/");
    // bmp32.ico: orange, its top-left eighth transparent.
    dialog.preview(icons + QStringLiteral("bmp32.ico"));
    const QImage large = dialog.large->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage small = dialog.small->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(large.size(), QSize(32, 32));
    ASSERT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(large.pixel(20, 20), qRgb(240, 140, 20));
    EXPECT_EQ(qAlpha(large.pixel(1, 1)), 0);
    EXPECT_EQ(small.pixel(10, 10), qRgb(240, 140, 20));
    for (const char* nothing : {"not_an_icon.ico", "truncated.ico", "missing.ico", ""}) {
        SCOPED_TRACE(nothing);
        dialog.preview(icons + QString::fromLatin1(nothing));
        EXPECT_TRUE(dialog.large->pixmap().isNull());
        EXPECT_TRUE(dialog.small->pixmap().isNull());
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

struct Step {
    QDate from;
    QDateTimeEdit::Section section;
    Qt::Key key;
    QDate to;
};

TEST(DateEdit, DayAndMonthGoRoundWithinTheirField) {
    const Step steps[] = {
        {{2026, 12, 16}, QDateTimeEdit::MonthSection, Qt::Key_Up, {2026, 1, 16}},
        {{2026, 1, 16}, QDateTimeEdit::MonthSection, Qt::Key_Down, {2026, 12, 16}},
        {{2026, 12, 31}, QDateTimeEdit::DaySection, Qt::Key_Up, {2026, 12, 1}},
        {{2026, 12, 1}, QDateTimeEdit::DaySection, Qt::Key_Down, {2026, 12, 31}},
        {{2024, 2, 29}, QDateTimeEdit::DaySection, Qt::Key_Up, {2024, 2, 1}},
        {{2026, 4, 1}, QDateTimeEdit::DaySection, Qt::Key_Down, {2026, 4, 30}},
        // The year has no round: it stays within the first and last years kept.
        {{1900, 3, 1}, QDateTimeEdit::YearSection, Qt::Key_Down, {1900, 3, 1}},
        {{2026, 3, 1}, QDateTimeEdit::YearSection, Qt::Key_Down, {2025, 3, 1}},
        {{9999, 6, 1}, QDateTimeEdit::YearSection, Qt::Key_Up, {9999, 6, 1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.from.toString(Qt::ISODate).toStdString() + " " + std::to_string(step.section));
        ui::DateEdit picker;
        picker.setShortDateFormat(DateFormat("yyyy/mm/dd"));
        picker.setDate(step.from);
        picker.show();
        picker.setFocus();
        picker.setCurrentSection(step.section);
        QTest::keyClick(&picker, step.key);
        EXPECT_EQ(picker.date(), step.to);
    }
}

TEST(BringToFront, RestoresEveryMinimisedModalWindowAndActivatesTheTopOne) {
    QWidget fridge;
    fridge.show();
    QDialog list;
    list.setModal(true);
    list.show();
    QDialog entry(&list);
    entry.setModal(true);
    entry.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &entry);
    for (QWidget* window : {static_cast<QWidget*>(&list), static_cast<QWidget*>(&entry)})
        window->setWindowState(Qt::WindowMinimized);
    ui::bringToFront(&fridge);
    EXPECT_FALSE(list.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(entry.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&entry));
    // With no modal window open, the fridge is the one that comes.
    entry.hide();
    list.hide();
    fridge.setWindowState(Qt::WindowMinimized);
    ui::bringToFront(&fridge);
    EXPECT_FALSE(fridge.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&fridge));
}

TEST(Fonts, MenusTooltipsAndBoxesShareTheWindowsProportionalFamily) {
    // As a Japanese desktop leaves them: a monospaced family for menus, boxes and tooltips.
    QApplication::setFont(QFont(QStringLiteral("Monospace")), "QMenu");
    QApplication::setFont(QFont(QStringLiteral("Monospace")), "QMessageBox");
    QApplication::setFont(QFont(QStringLiteral("Monospace")), "QTipLabel");
    ui::installFontSubstitutes();
    const QFontInfo windows(ui::japaneseUiFont());
    QMenu menu;
    for (const QFont& font : {QApplication::font(), QApplication::font("QMenu"), QApplication::font("QMessageBox"),
                              QToolTip::font(), menu.font()}) {
        const QFontInfo shown(font);
        EXPECT_EQ(shown.family(), windows.family());
        EXPECT_FALSE(shown.fixedPitch());
    }
}

} // namespace
