/*
 * Checks the rules for the food list, the icon palette and the food name history by changing plain
 * in-memory data and comparing whole results. Dates and names are kept in a food as texts, so date
 * cases run from a DateValue through a DateContext into text and status, and back again. Tests
 * that depend on the current day or on collation use the FoodsTest fixture, whose clock and
 * formats a test may replace before calling the code. Sorting and inserting are followed through
 * icon numbers, which tell foods with equal names apart, and palette changes through picture
 * colours that record each icon's first index.
 */
#include "core/model/foods.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "core/formats/settings.h"
#include "core/text/error.h"
#include "core/text/text.h"

using namespace kivak;
using namespace kivak::foods;
using Texts = std::vector<std::string>;

namespace {

// Day zero for the date cases: whole days are added to it, and fractions of a day stand for the
// time.
const DateValue kToday = encodeDate(2025, 6, 15);

// A fixed clock at 10:00 on 15 June 2025, the month-first short date format, the Japanese collation.
struct FoodsTest : testing::Test {
    // The time is a fraction of a day, so 10.0 / 24 is ten o'clock. It is not midnight, so code
    // that forgets to drop the time of day gives wrong statuses here.
    DateValue clock = kToday + 10.0 / 24;
    // The lambda captures this and reads clock at each call, so a later change to the member is
    // seen. Tests also overwrite format, storeFormat or the whole clock function; each test gets
    // its own fixture object, so nothing carries over.
    DateContext dates{DateFormat("m/d/yyyy"), std::nullopt, [this] { return clock; }};
    // The collation is set through a free function and outlives the fixture object, so TearDown
    // sets it again to keep ja_JP from reaching the tests that follow.
    void SetUp() override { text::setCollationLocale("ja_JP"); }
    void TearDown() override { text::setCollationLocale(""); }
};

// Stored texts are code page 932 bytes while the literals here are UTF-8, so every non-ASCII name
// has to pass through this before it goes into a food.
std::string sjis(const char* utf8) {
    return text::toCp932(utf8);
}

// The 3 is the number of texts held: purchase, best-before and memo all count as present even when
// empty. Status is not derived from the dates here, so a test can start from a wrong one and see
// whether it is recomputed.
Food entry(std::string name, std::string purchase = "6/1/2025", std::string bestBefore = "-----", std::string memo = "",
           int icon = -1, int status = -1) {
    return {std::move(name), std::move(purchase), std::move(bestBefore), std::move(memo), icon, status, 3, {}};
}

// Lists the texts a food really holds. The three named ones are cut to textsHeld, then the extra
// stored ones follow: a food holding a, b, c with a further "d" gives four texts, while one with
// textsHeld 1 gives only its purchase text.
Texts textsOf(const Food& food) {
    Texts texts{food.purchaseText.str(), food.bestBeforeText.str(), food.memo.str()};
    texts.resize(size_t(food.textsHeld));
    texts.insert(texts.end(), food.stored->moreTexts.begin(), food.stored->moreTexts.end());
    return texts;
}

std::string captionOf(const Food& food) {
    return food.name.str();
}
std::string captionOf(const PaletteIcon& icon) {
    return icon.caption;
}

// The captionOf overloads let this serve foods and palette icons alike. The names are turned back
// into UTF-8 so that they can be compared with plain literals.
template <class Item> Texts names(const std::vector<Item>& items) {
    Texts result;
    for (const Item& item : items)
        result.push_back(text::fromCp932(captionOf(item)));
    return result;
}

template <class Item> std::vector<int> iconIndexes(const std::vector<Item>& items) {
    std::vector<int> result;
    for (const Item& item : items)
        result.push_back(item.icon);
    return result;
}

// One colour all over, so that reading a single pixel is enough to recognise the picture.
Image solid(int size, uint32_t colour) {
    return {size, size, std::vector<uint32_t>(static_cast<size_t>(size * size), colour)};
}

// A palette of n icons whose images are told apart by their colour (0xFF000000 + index).
FridgeContents paletteOf(int n) {
    // Both sizes of icon i get the same colour, which keeps its first index after deletions: once
    // icon 1 is gone, position 1 shows 0xFF000002.
    FridgeContents state = FridgeContents::fromLayout();
    for (int i = 0; i < n; ++i)
        addIcon(state, solid(32, 0xFF000000u + static_cast<uint32_t>(i)),
                solid(16, 0xFF000000u + static_cast<uint32_t>(i)), "icon" + std::to_string(i));
    return state;
}

uint32_t colourOfIcon(int iconIndex, const ImageList& list) {
    // An index outside the list, including -1 turned into a huge size_t, makes at() throw, so a
    // wrong index fails the test instead of reading stray memory.
    return list.images.at(static_cast<size_t>(iconIndex)).pixels.front();
}

} // namespace

TEST_F(FoodsTest, StatusRule) {
    // Status 2 is for days before today, 1 for today up to two days ahead, 0 for anything later
    // and -1 for no date. Every negative value counts as no date, even -0.5, while 0.0 is a real
    // day, 12/30/1899, and so has expired.
    struct Case {
        const char* what;
        DateValue bestBefore;
        const char* text;
        int status;
    } cases[] = {
        {"yesterday", kToday - 1, "6/14/2025", 2},
        {"today", kToday, "6/15/2025", 1},
        {"today 23:59", kToday + 0.9999, "6/15/2025", 1},
        {"tomorrow", kToday + 1, "6/16/2025", 1},
        {"day after tomorrow", kToday + 2, "6/17/2025", 1},
        {"three days ahead", kToday + 3, "6/18/2025", 0},
        {"a year ahead", kToday + 365, "6/15/2026", 0},
        {"0.0", 0.0, "12/30/1899", 2},
        {"-1.0", -1.0, "-----", -1},
        {"-0.5", -0.5, "-----", -1},
        {"-40000", -40000.0, "-----", -1},
    };
    for (const Case& c : cases) {
        // Starts with a best-before text and a status that fit none of the cases, so both must be
        // rewritten, while the purchase text and the memo must come through unchanged.
        Food food = entry("x", "6/1/2025", "old", "memo", 3, 0);
        setBestBefore(food, c.bestBefore, dates);
        EXPECT_EQ(textsOf(food), (Texts{"6/1/2025", c.text, "memo"})) << c.what;
        EXPECT_EQ(food.status, c.status) << c.what;
        EXPECT_EQ(statusFor(c.bestBefore, clock), c.status) << c.what;
    }
    // The time of day of the clock makes no difference either.
    EXPECT_EQ(statusFor(kToday + 2.99, kToday + 0.001), 1);
    // Whole days are compared, not elapsed time: these two moments are only 2.001 days apart, yet
    // the dates differ by three, which gives 0. The line above is nearly 2.99 days apart but two
    // dates on, which gives 1.
    EXPECT_EQ(statusFor(kToday + 3.0, kToday + 0.999), 0);
    EXPECT_EQ(statusFor(kToday - 0.001 + 1, kToday + 0.999), 1);
}

TEST_F(FoodsTest, SetBestBeforePadsToThreeSubTexts) {
    // Only the purchase text is held here. Writing the best-before has to extend the food to three
    // texts, or the new text would lie beyond the count and be lost.
    Food one{"x", "6/1/2025", "", "", -1, -1, 1, {}};
    setBestBefore(one, -1.0, dates);
    EXPECT_EQ(textsOf(one), (Texts{"6/1/2025", "-----", ""}));
    // With nothing held, the purchase text must appear as an empty first entry so that the
    // best-before still lands in second place.
    Food none{"x", "", "", "", -1, -1, 0, {}};
    setBestBefore(none, kToday, dates);
    EXPECT_EQ(textsOf(none), (Texts{"", "6/15/2025", ""}));
    // Texts beyond the third must survive an edit: "b" alone is replaced, and "d" keeps its place
    // at the end.
    Food four{"x", "a", "b", "c", -1, -1, 3, StoredExtras{-1, 0, {"d"}}};
    setBestBefore(four, kToday + 5, dates);
    EXPECT_EQ(textsOf(four), (Texts{"a", "6/20/2025", "c", "d"}));
}

TEST_F(FoodsTest, AddAppendsAndUpdateChangesOnlyThatRow) {
    std::vector<Food> foods{entry("a"), entry("c")};
    // The purchase value carries a time of day, 0.7, which must not show in the text. The status
    // is worked out on adding: best before tomorrow gives 1.
    addFood(foods, 4, {"b", kToday + 0.7, kToday + 1, "memo"}, dates);
    ASSERT_EQ(foods.size(), 3u);
    EXPECT_EQ(foods[2], entry("b", "6/15/2025", "6/16/2025", "memo", 4, 1));

    const auto before = foods;
    // Row 3 is one past the end of a three-food list. The update must report false and leave the
    // list as it was rather than append.
    EXPECT_FALSE(updateFood(foods, 3, {"z", kToday, -1.0, ""}, dates));
    EXPECT_EQ(foods, before);

    // The fields carry no icon, so the row keeps icon 4, while its status is worked out afresh: a
    // best-before of yesterday gives 2.
    EXPECT_TRUE(updateFood(foods, 2, {"milk", kToday - 3, kToday - 1, "open"}, dates));
    EXPECT_EQ(foods[2], entry("milk", "6/12/2025", "6/14/2025", "open", 4, 2));
    EXPECT_EQ(names(foods), (Texts{"a", "c", "milk"}));
    const FoodFields fields = fieldsOf(foods[2], dates);
    EXPECT_EQ(fields.name, "milk");
    EXPECT_EQ(fields.purchase, kToday - 3);
    EXPECT_EQ(fields.bestBefore, kToday - 1);
    EXPECT_EQ(fields.memo, "open");
}

TEST_F(FoodsTest, ReadingDatesBack) {
    // Only exactly five hyphens mean no date and read as -1.0. Four hyphens, or five with a
    // trailing space, are unreadable and throw, and so does the purchase text of a default Food.
    EXPECT_EQ(bestBeforeOf(entry("x", "6/1/2025", "-----"), dates), -1.0);
    EXPECT_EQ(bestBeforeOf(entry("x", "6/1/2025", "6/20/2025"), dates), kToday + 5);
    EXPECT_EQ(purchaseOf(entry("x", "6/1/2025"), dates), kToday - 14);
    EXPECT_THROW(bestBeforeOf(entry("x", "6/1/2025", "----"), dates), Error);
    EXPECT_THROW(bestBeforeOf(entry("x", "6/1/2025", "----- "), dates), Error);
    EXPECT_THROW(purchaseOf(Food{}, dates), Error);
}

TEST_F(FoodsTest, RecomputeRewritesBestBeforeTextsInTheNewFormatAndKeepsPurchaseTexts) {
    // Each status is wrong for its date on purpose. The padded purchase texts show that they are
    // not rewritten, since the new format would turn "06/01/2025" into "6/1/25".
    std::vector<Food> foods{entry("a", "06/01/2025", "06/14/2025", "x", 5, 0),
                            entry("b", "06/02/2025", "-----", "", -1, 1),
                            entry("c", "06/03/2025", "07/01/2025", "", -1, 1)};
    dates.format = DateFormat("m/d/yy");
    recomputeAll(foods, dates);
    EXPECT_EQ(foods[0], entry("a", "06/01/2025", "6/14/25", "x", 5, 2));
    EXPECT_EQ(foods[1], entry("b", "06/02/2025", "-----", "", -1, -1));
    EXPECT_EQ(foods[2], entry("c", "06/03/2025", "7/1/25", "", -1, 0));
}

// A store's own date format: the one every date text is written in (for dates added to it), and the one that
// reads what the user's format does not (so that a store written under another locale stays readable).
TEST(StoreDateFormat, FoundFromTheStoresOwnTexts) {
    const DateFormat ja("yyyy/mm/dd"), us("m/d/yyyy");
    struct Case {
        const char* what;
        std::vector<Food> foods;
        // This is a reference: ja and us are declared before the array, and the temporary format
        // in the two-digit row lives as long as the array because it is bound in brace
        // initialisation. Filling the cases another way, such as through a constructor, would
        // leave it dangling.
        const DateFormat& caller;
        const char* written; // "" for none
        const char* other;
    } cases[] = {
        {"no foods", {}, ja, "", ""},
        {"no dates", {entry("a", "", "-----")}, ja, "", ""},
        {"the caller's", {entry("a", "2026/12/19", "2026/12/24")}, ja, "yyyy/mm/dd", ""},
        {"two-digit years widened", {entry("a", "12/19/26")}, DateFormat("m/d/yy"), "m/d/yyyy", ""},
        {"month first under ja",
         {entry("a", "12/19/2026", "-----"), entry("b", "1/5/2027", "1/9/2027")},
         ja,
         "m/d/yyyy",
         "m/d/yyyy"},
        {"day first under us", {entry("a", "19/12/2026"), entry("b", "5/1/2027")}, us, "d/m/yyyy", "d/m/yyyy"},
        {"padded", {entry("a", "01.05.2027", "-----")}, ja, "mm.dd.yyyy", "m.d.yyyy"},
        {"year first under us", {entry("a", "2026-01-05")}, us, "yyyy-mm-dd", ""},
        // Written in two formats: new dates follow none of them, but both read.
        {"mixed", {entry("a", "2026/12/19"), entry("b", "12/19/2026")}, ja, "", "m/d/yyyy"},
        // A text that is no date leaves the others readable (and keeps its error).
        {"no date", {entry("a", "soon"), entry("b", "12/19/2026"), entry("c", "1x")}, ja, "", "m/d/yyyy"},
        {"no dates but texts", {entry("a", "soon"), entry("b", "1x")}, ja, "", ""},
        // The format that reads the most, month first when they tie.
        {"day first, most",
         {entry("a", "1/2/2027"), entry("b", "19/12/2026"), entry("c", "20/12/2026")},
         ja,
         "d/m/yyyy",
         "d/m/yyyy"},
    };
    for (const Case& c : cases) {
        // The two searches answer different questions and either may come back empty alone. The
        // mixed row has no single format to write in but one more to read with; the year-first row
        // has a format to write in but needs no other. The padded row gives both, mm.dd.yyyy to
        // write and m.d.yyyy to read.
        const std::optional<DateFormat> written = storeDateFormat(c.foods, c.caller, 2026);
        EXPECT_EQ(written ? written->text() : "", c.written) << c.what;
        const std::optional<DateFormat> other = otherDateFormat(c.foods, c.caller, 2026);
        EXPECT_EQ(other ? other->text() : "", c.other) << c.what;
    }
}

// Under ja_JP, a store written under the C locale: every food's status is recomputed, its dates read in the store's
// format and written back in the user's.
TEST_F(FoodsTest, RecomputeReadsAStoreWrittenUnderAnotherLocale) {
    std::vector<Food> foods{entry("a", "6/1/2025", "6/14/2025"), entry("b", "6/2/2025", "6/20/2025")};
    dates.format = DateFormat("yyyy/mm/dd");
    // The store's format must be found before recomputeAll, which rewrites the best-before texts
    // in the user's format and so removes part of the evidence.
    dates.storeFormat = otherDateFormat(foods, dates.format, 2025);
    recomputeAll(foods, dates);
    EXPECT_EQ(foods[0], entry("a", "6/1/2025", "2025/06/14", "", -1, 2));
    EXPECT_EQ(foods[1], entry("b", "6/2/2025", "2025/06/20", "", -1, 0));
    // The list now holds both formats. The purchase text is still "6/1/2025", which yyyy/mm/dd
    // does not read, so storeFormat stays needed after the recompute.
    EXPECT_EQ(fieldsOf(foods[0], dates).purchase, kToday - 14);
}

TEST_F(FoodsTest, RecomputeStopsAtTheFirstUnreadableText) {
    // Foods a, c and d carry statuses that do not fit their dates, which shows how far the pass
    // got: a is put right, while c and d keep their wrong values because b stops it.
    std::vector<Food> foods{entry("a", "6/1/2025", "6/20/2025", "", -1, 2), entry("b", "6/1/2025", "----", "", -1, 0),
                            entry("c", "6/1/2025", "6/14/2025", "", -1, 0), entry("d", "6/1/2025", "-----", "", -1, 1)};
    try {
        recomputeAll(foods, dates);
        // FAIL records the failure and returns from the test, so the checks below are not run on a
        // list that was recomputed to its end.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::NotADate);
        EXPECT_EQ(e.args(), std::vector<std::string>{"----"});
    }
    // Work done before the error is not undone: the first food already has its new status when the
    // exception leaves recomputeAll.
    EXPECT_EQ(foods[0].status, 0);
    EXPECT_EQ(foods[1], entry("b", "6/1/2025", "----", "", -1, 0));
    EXPECT_EQ(foods[2], entry("c", "6/1/2025", "6/14/2025", "", -1, 0));
    EXPECT_EQ(foods[3], entry("d", "6/1/2025", "-----", "", -1, 1));
}

TEST(FoodList, DeleteFoods) {
    struct Case {
        std::vector<size_t> indexes;
        Texts left;
    } cases[] = {
        {{2, 5, 7}, {"0", "1", "3", "4", "6", "8", "9"}},
        {{7, 2, 5, 5, 2}, {"0", "1", "3", "4", "6", "8", "9"}},
        {{}, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {{0, 9}, {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
        {{9, 10, 1000}, {"0", "1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const Case& c : cases) {
        std::vector<Food> items;
        for (int i = 0; i < 10; ++i)
            items.push_back(entry(std::to_string(i)));
        // Indexes may come in any order, repeat or lie past the end. {7, 2, 5, 5, 2} removes three
        // foods, and {9, 10, 1000} only one. The result names the foods really deleted, in
        // ascending order, so its size matches what is missing from the list.
        const std::vector<size_t> deleted = deleteFoods(items, c.indexes);
        EXPECT_EQ(names(items), c.left) << testing::PrintToString(c.indexes);
        EXPECT_EQ(deleted.size(), 10 - c.left.size()) << testing::PrintToString(c.indexes);
        EXPECT_TRUE(std::is_sorted(deleted.begin(), deleted.end()));
    }
}

TEST_F(FoodsTest, SortByEachColumnAscendingAndStable) {
    const std::vector<Food> foods{
        entry(sjis("りんご"), "9/30/2002", "-----", "b", 1), entry("Banana", "10/1/2002", "6/1/2025", "", 2),
        entry("apple", "9/30/2002", "12/1/2024", "a", 3),    entry(sjis("リンゴ"), "10/1/2002", "-----", "b", 4),
        entry("apple", "1/5/2003", "12/1/2024", "", 5),
    };
    struct Case {
        int column;
        // The icon numbers expected from top to bottom after the sort. Icons 1 to 5 are given in
        // the starting order, so equal keys must show rising numbers, as the two "b" memos do with
        // 1 before 4.
        std::vector<int> iconOrder;
    } cases[] = {
        // Letters ignore their byte order ("B" before "a"); equal names keep their order; katakana before
        // hiragana, as Windows sorts them.
        {NameColumn, {3, 5, 2, 4, 1}},
        // Dates as texts: "1/5/2003" before "10/1/2002" before "9/30/2002".
        {PurchaseColumn, {5, 2, 4, 1, 3}},
        // "-----" takes the place the text comparison gives it, before the digits.
        {BestBeforeColumn, {1, 4, 3, 5, 2}},
        {MemoColumn, {2, 5, 3, 1, 4}},
        {-1, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        std::vector<Food> sorted = foods;
        const std::vector<size_t> oldPositions = sortByColumn(sorted, c.column);
        EXPECT_EQ(iconIndexes(sorted), c.iconOrder) << "column " << c.column;
        // Each food's position before the sort, as the views' selection follows it.
        for (size_t row = 0; row < oldPositions.size(); ++row)
            EXPECT_EQ(foods[oldPositions[row]], sorted[row]) << "column " << c.column;
        // An empty result means that nothing moved. Each real column does change this list's
        // order, so this also makes sure that the loop above had rows to compare.
        EXPECT_EQ(oldPositions.empty(), c.column < 0);
        // Sorting again keeps the order: ascending only, and stable.
        sortByColumn(sorted, c.column);
        EXPECT_EQ(iconIndexes(sorted), c.iconOrder) << "column " << c.column;
    }
}

TEST_F(FoodsTest, AListAlreadyInOrderIsLeftAsItIsAndOneStepOutOfOrderIsSorted) {
    // In order by the comparison, not by bytes: "Banana" after "apple", katakana before hiragana, equal names.
    const std::vector<Food> inOrder{entry("apple", "", "", "", 1), entry("apple", "", "", "", 2),
                                    entry("Banana", "", "", "", 3), entry(sjis("リンゴ"), "", "", "", 4),
                                    entry(sjis("りんご"), "", "", "", 5)};
    std::vector<Food> foods = inOrder;
    EXPECT_TRUE(sortByColumn(foods, NameColumn).empty());
    EXPECT_EQ(foods, inOrder);
    // Only the last pair is out of order: the one look must reach the end.
    std::swap(foods[3], foods[4]);
    // The result covers every row, moved or not, and gives the old position of the food now
    // standing there: row 3 holds what was in row 4, and the other way round.
    EXPECT_EQ(sortByColumn(foods, NameColumn), (std::vector<size_t>{0, 1, 2, 4, 3}));
    EXPECT_EQ(foods, inOrder);
}

TEST_F(FoodsTest, SortKeepsEqualKeysInTheirOrderAcrossALargeList) {
    std::vector<Food> foods;
    // Even numbers become "Egg" and odd ones "egg", each with its number as icon, so within one
    // name the icons must still rise after the sort.
    for (int i = 0; i < 200; ++i)
        foods.push_back(entry(i % 2 ? "egg" : "Egg", "6/1/2025", "-----", "", i));
    sortByColumn(foods, NameColumn);
    for (size_t i = 1; i < foods.size(); ++i) {
        // The names are compared exactly, so the one step from the last "egg" to the first "Egg"
        // is skipped. The front and back checks below are needed as well: if the two spellings
        // compared equal, the list would stay alternating and this condition would never hold.
        if (foods[i].name == foods[i - 1].name) {
            EXPECT_LT(foods[i - 1].icon, foods[i].icon);
        }
    }
    EXPECT_EQ(foods.front().name, "egg");
    EXPECT_EQ(foods.back().name, "Egg");
}

TEST_F(FoodsTest, InsertByNamePutsAddedFoodsWhereASortedListHoldsThem) {
    struct Case {
        const char* what;
        // In the first row, Banana goes between apple and egg, the added egg after the list's own,
        // and the katakana name before the hiragana one, which gives icons 1, 12, 2, 11, 10, 3.
        std::vector<std::string> list, added;
        std::vector<int> iconOrder; // the list's foods are icons 1.., the added ones 10..
    } cases[] = {
        {"into a sorted list, equal names after the list's own",
         {"apple", "egg", sjis("りんご")},
         {sjis("リンゴ"), "egg", "Banana"},
         {1, 12, 2, 11, 10, 3}},
        {"into an empty list, sorted among themselves and stable", {}, {"b", "a", "b", "A"}, {11, 13, 10, 12}},
        // A list sorted by another column keeps its order; each added food goes before the first that sorts
        // after it.
        {"into a list sorted otherwise", {"milk", "apple", "tofu"}, {"egg", "zucchini"}, {10, 1, 2, 3, 11}},
        {"nothing added", {"b", "a"}, {}, {1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<Food> list, added;
        for (size_t i = 0; i < c.list.size(); ++i)
            list.push_back(entry(c.list[i], "6/1/2025", "-----", "", int(i) + 1));
        for (size_t i = 0; i < c.added.size(); ++i)
            added.push_back(entry(c.added[i], "6/1/2025", "-----", "", int(i) + 10));
        insertByName(list, added);
        EXPECT_EQ(iconIndexes(list), c.iconOrder) << c.what;
        // This picks the cases by the words of their description: "sorted list" is found in the
        // first but not in "a list sorted otherwise", whose order a sort would change. Rewording a
        // description can switch this check on or off.
        if (c.list.empty() || std::string(c.what).find("sorted list") != std::string::npos) {
            std::vector<Food> sorted = list;
            sortByColumn(sorted, NameColumn);
            EXPECT_EQ(sorted, list) << c.what << ": as the fridge sorts it when it loads the store";
        }
    }
}

TEST_F(FoodsTest, InsertInOrderTellsWhereEachAddedFoodWentByAnyColumn) {
    struct Case {
        const char* what;
        int column;
        std::vector<std::string> purchases, added;
        std::vector<int> iconOrder; // the list's foods are icons 1.., the added ones 10..
        // These are positions in the finished list, not at the moment of each insertion. The added
        // 1/5, 1/1 and 1/3 end up in rows 4, 0 and 2, although 1/5 would move on if it were placed
        // first and the others after it.
        std::vector<size_t> rows;   // of the added ones, in their given order
    } cases[] = {
        {"by purchase text",
         PurchaseColumn,
         {"1/2/2025", "1/4/2025"},
         {"1/5/2025", "1/1/2025", "1/3/2025"},
         {11, 1, 12, 2, 10},
         {4, 0, 2}},
        {"a column the list does not have: at the end",
         -1,
         {"1/2/2025"},
         {"1/1/2025", "1/0/2025"},
         {1, 10, 11},
         {1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<Food> list, added;
        for (size_t i = 0; i < c.purchases.size(); ++i)
            list.push_back(entry("f", c.purchases[i], "-----", "", int(i) + 1));
        for (size_t i = 0; i < c.added.size(); ++i)
            added.push_back(entry("f", c.added[i], "-----", "", int(i) + 10));
        EXPECT_EQ(insertInOrder(list, std::move(added), c.column), c.rows) << c.what;
        EXPECT_EQ(iconIndexes(list), c.iconOrder) << c.what;
        // The added foods are handed over with std::move, and the source vector must be left
        // empty.
        EXPECT_TRUE(added.empty()) << c.what;
    }
}

TEST_F(FoodsTest, DropAddsOneFoodPerSelectedIconInPaletteOrder) {
    FridgeContents state = paletteOf(5);
    // An icon without a caption must still give a food, with an empty name.
    state.palette[3].caption = "";
    state.foods = {entry("old")};
    int clockReads = 0;
    // Counts its own calls and moves on a little each time while staying within 15 June, so the
    // date texts remain the same however often it is read.
    dates.clock = [&] { return kToday + 0.25 + 0.001 * ++clockReads; };

    // Dropping nothing must not touch the sort column, since the order of the list has not
    // changed.
    EXPECT_EQ(dropIcons(state, {}, dates), 0u);
    EXPECT_EQ(state.sortColumn, 0);
    EXPECT_EQ(state.foods.size(), 1u);

    // The selection is given out of order, but the foods follow the palette: 1, 3, 4. They are
    // appended, so the list may no longer be in its column's order, and the sort column becomes
    // -1.
    EXPECT_EQ(dropIcons(state, {4, 1, 3}, dates), 3u);
    EXPECT_EQ(state.sortColumn, -1);
    EXPECT_EQ(names(state.foods), (Texts{"old", "icon1", "", "icon4"}));
    EXPECT_EQ(iconIndexes(state.foods), (std::vector<int>{-1, 1, 3, 4}));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(textsOf(state.foods[i]), (Texts{"6/15/2025", "-----", ""}));
        EXPECT_EQ(state.foods[i].status, -1);
    }
    // The purchase time is read once per food.
    EXPECT_EQ(clockReads, 3);

    addFood(state.foods, -1, {"later", kToday, -1.0, ""}, dates);
    EXPECT_EQ(state.foods.back().name, "later");
}

TEST(IconCaption, FileNameWithoutDirectoryAndExtension) {
    // Slash, backslash and drive colon all end a directory part, and only the last extension is
    // cut off. A file name without an extension gives an empty caption, not its own name, and a
    // dot in a directory name does not count as one.
    struct Case {
        std::string path;
        std::string caption;
    } cases[] = {
        {"/home/u/apple.ico", "apple"},
        {"/home/u/my.apple.ico", "my.apple"},
        {"/home/u/.ico", ""},
        {"/home/u/noextension", ""},
        {"C:\\icons\\pear.ICO", "pear"},
        {"C:pear.ico", "pear"},
        {"apple.ico", "apple"},
        {"/dir.d/name", ""},
        {"/dir.d/", ""},
        // "表" is 0x95 0x5C: its trail byte is no separator.
        {"/x/" + sjis("表.ico"), sjis("表")},
        {"C:\\" + sjis("表示") + "\\" + sjis("ソース.ico"), sjis("ソース")},
        {"/x/" + sjis("予定表"), ""},
        {sjis("ﾘﾝｺﾞ.ico"), sjis("ﾘﾝｺﾞ")},
        {"/x/a.b\x95", "a"}, // a lead byte with nothing after it is a byte of its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(iconCaptionFromFileName(c.path), c.caption) << text::fromCp932(c.path);
}

TEST(IconPalette, AddIconGrowsBothListsInStep) {
    FridgeContents state = paletteOf(2);
    addIcon(state, solid(32, 7), solid(16, 7), "new");
    EXPECT_EQ(state.icons32.images.size(), 3u);
    EXPECT_EQ(state.icons16.images.size(), 3u);
    // The palette entry refers to its pictures by index, here 2, and that one index serves both
    // image lists, so the two must always grow together.
    EXPECT_EQ(state.palette.back(), (PaletteIcon{"new", 2, -1, {}}));
}

TEST(IconPalette, DeleteUnusedIconsShiftsFoodIndexes) {
    FridgeContents state = paletteOf(5);
    state.foods = {entry("a", "", "", "", 2), entry("b", "", "", "", 4), entry("c", "", "", "", -1)};
    // Icons 0, 2 and 4 remain and become 0, 1 and 2, so the foods' indexes 2 and 4 must turn into
    // 1 and 2, while -1, no icon, stays as it is. The selection need not be sorted.
    const IconDeletion deletion = deleteIcons(state, {3, 1});
    EXPECT_TRUE(deletion.refusals.empty());
    EXPECT_TRUE(deletion.stillSelected.empty());
    EXPECT_TRUE(deletion.deletedAny);
    EXPECT_EQ(iconIndexes(state.foods), (std::vector<int>{1, 2, -1}));
    EXPECT_EQ(iconIndexes(state.palette), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(names(state.palette), (Texts{"icon0", "icon2", "icon4"}));
    for (const ImageList* list : {&state.icons32, &state.icons16}) {
        ASSERT_EQ(list->images.size(), 3u);
        // Every food keeps its picture.
        EXPECT_EQ(colourOfIcon(1, *list), 0xFF000002u);
        EXPECT_EQ(colourOfIcon(2, *list), 0xFF000004u);
    }
}

TEST(IconPalette, IconsInUseAreRefusedOneMessageEachNamingTheFirstUser) {
    FridgeContents state = paletteOf(5);
    // Icon 2 has two users, and only the first is named. The user of icon 4 has no name, which
    // leaves a gap in its message but must not let the icon be deleted.
    state.foods = {entry(sjis("牛乳"), "", "", "", 2), entry("", "", "", "", 4), entry("milk2", "", "", "", 2)};
    const IconDeletion deletion = deleteIcons(state, {4, 0, 2});
    const std::vector<std::string>& messages = deletion.refusals;
    // The refused icons 2 and 4 stay selected where they now stand, after the deleted icon 0.
    EXPECT_EQ(deletion.stillSelected, (std::vector<size_t>{1, 3}));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(text::fromCp932(messages[0]), "冷蔵庫内の牛乳でｱｲｺﾝが使用されています｡\nこのｱｲｺﾝは削除できません｡");
    EXPECT_EQ(text::fromCp932(messages[1]), "冷蔵庫内のでｱｲｺﾝが使用されています｡\nこのｱｲｺﾝは削除できません｡");
    // A refusal does not stop the rest: icon 0 is unused and goes, so the foods' indexes drop by
    // one even though two other icons were refused.
    EXPECT_EQ(iconIndexes(state.foods), (std::vector<int>{1, 3, 1}));
    EXPECT_EQ(names(state.palette), (Texts{"icon1", "icon2", "icon3", "icon4"}));
    EXPECT_EQ(iconIndexes(state.palette), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(colourOfIcon(1, state.icons16), 0xFF000002u);
    EXPECT_EQ(colourOfIcon(3, state.icons32), 0xFF000004u);

    const FridgeContents before = state;
    EXPECT_TRUE(deleteIcons(state, {}).refusals.empty());
    // An index beyond the palette is ignored, with no error and no change to the state.
    EXPECT_FALSE(deleteIcons(state, {99}).deletedAny);
    EXPECT_EQ(state, before);
}

TEST(StartupNotices, OnePerNearOrExpiredFoodInListOrder) {
    // The dates are left empty because a notice depends on the stored status alone: 2 reports an
    // expired food and 1 a near one, while 0, -1 and the unknown 7 give none. Statuses therefore
    // have to be up to date before the notices are asked for.
    std::vector<Food> foods{entry("egg", "", "", "", -1, 2), entry("ham", "", "", "", -1, 0),
                            entry("", "", "", "", -1, 1),    entry("tea", "", "", "", -1, -1),
                            entry("jam", "", "", "", -1, 7), entry(sjis("ﾐﾙｸ"), "", "", "", -1, 1)};
    Texts notices;
    for (const Food& food : foods)
        if (std::optional<std::string> notice = startupNotice(food)) notices.push_back(text::fromCp932(*notice));
    EXPECT_EQ(notices,
              (Texts{"eggの賞味期限が切れています｡", "の賞味期限が近づいています｡", "ﾐﾙｸの賞味期限が近づいています｡"}));
}

TEST(NameHistory, ReadsUpToTheFirstGap) {
    SettingsList settings;
    // Keys are matched without regard to case, so deffood1 counts. DefFood3 is missing, which ends
    // the reading, and DefFood4 is never reached.
    settings.parse("DefFood0=a\r\ndeffood1=b\r\nDefFood2=c\r\nDefFood4=e\r\nLeft=1\r\n");
    NameHistory history;
    history.readFrom(settings);
    EXPECT_EQ(history.names(), (Texts{"a", "b", "c"}));

    // An empty value ends the list just as a missing key does, here at the very first one. Reading
    // also replaces the names held before instead of adding to them.
    settings.parse("DefFood0=\r\nDefFood1=b\r\n");
    history.readFrom(settings);
    EXPECT_TRUE(history.names().empty());

    settings.parse("");
    for (int i = 0; i < 12; ++i)
        settings.setValue("DefFood" + std::to_string(i), "n" + std::to_string(i));
    history.readFrom(settings);
    // Twelve keys without a gap are cut to ten, and the lowest numbers win, since they are the
    // newest names.
    EXPECT_EQ(history.names().size(), 10u);
    EXPECT_EQ(history.names().back(), "n9");
}

TEST(NameHistory, NewestFirstDuplicatesKeptTrimmedToTen) {
    NameHistory history;
    for (const char* name : {"a", "b", "a"})
        history.add(name);
    EXPECT_EQ(history.names(), (Texts{"a", "b", "a"}));
    // Ten more names fill the history completely, so the three added earlier must all have dropped
    // off the end.
    for (int i = 0; i < 10; ++i)
        history.add("x" + std::to_string(i));
    EXPECT_EQ(history.names(), (Texts{"x9", "x8", "x7", "x6", "x5", "x4", "x3", "x2", "x1", "x0"}));
}

TEST(NameHistory, WritesItsKeysAndLeavesTheRest) {
    SettingsList settings;
    settings.parse("Left=5\r\nDefFood0=old0\r\nDefFood1=old1\r\nDefFood2=old2\r\nDefFood3=old3\r\n");
    NameHistory history;
    history.add("b");
    history.add("a");
    // Only as many keys are written as there are names, each over its old line in place. Older
    // entries beyond them stay, so reading these settings again would give a, b, old2, old3.
    history.writeTo(settings);
    EXPECT_EQ(settings.lines(), (Texts{"Left=5", "DefFood0=a", "DefFood1=b", "DefFood2=old2", "DefFood3=old3"}));

    SettingsList fresh;
    // An empty history writes no keys at all, not even empty ones.
    NameHistory().writeTo(fresh);
    EXPECT_EQ(fresh.serialize(), "");
}
