// The date pickers show the user's short date format, the same texts as the food list.
#include "test_support.h"
#include "ui/windows/date_edit.h"

namespace {

using namespace kivak::test;
namespace ui = kivak::ui;

// --- Date pickers -----------------------------------------------------------------------------------------

TEST(DateEditFormat, ShortDateFormatInQtLetters) {
    struct Case {
        const char* shortFormat;
        const char* qtFormat;
    };
    // Either case of a letter names the same part, so m becomes Qt's month letter M and not its
    // minutes, and each separator goes in quotes so that Qt shows it as it is. The apostrophe in
    // d'm comes out as four: the opening quote, a doubled one that stands for itself, and the
    // closing quote. Three y's widen to four.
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
        ui::FridgeDocument formatted(folder(), datesIn(format));
        for (DateValue date : dates) {
            auto* dialog = new ui::FoodEntryDialog(formatted, foodList.get(), 0, {"x", date, date, ""});
            Controls c(dialog);
            EXPECT_EQ(c.purchase->text(), kivak::ui::fromCp932Bytes(kivak::dateToStr(date, kivak::DateFormat(format))))
                << format;
            // With m/d/yy the last day of 1999 reads 12/31/99; the picker must still hold 1999,
            // although its text has lost the century.
            EXPECT_EQ(c.bestBefore->dateValue(), date);
            release(dialog);
        }
    }
}

} // namespace
