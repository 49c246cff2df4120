// The command's CSV and base64 readers: each row a fault that a lax reader lets through.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "base64.h"
#include "core/text/text.h"
#include "csv.h"
#include "import_csv.h"
#include "packed_store_foods.h"

namespace csv = kivak::command::csv;
namespace base64 = kivak::command::base64;
using kivak::command::Encoding;
using kivak::command::readCsvFoods;

namespace {

std::vector<std::string> record(std::string_view text, size_t most = 16) {
    size_t at = 0, line = 1;
    csv::Record r;
    csv::readRecord(text, at, line, r, most);
    return std::vector<std::string>(r.fields.begin(), r.fields.end());
}

TEST(CsvReader, ReadsFieldsAsSpreadsheetsWriteThem) {
    EXPECT_EQ(record("a,\"b,c\",\"say \"\"hi\"\"\"\r\nnext"), (std::vector<std::string>{"a", "b,c", "say \"hi\""}));
    EXPECT_EQ(record("\"two\nlines\",x"), (std::vector<std::string>{"two\nlines", "x"}));
    EXPECT_EQ(record(",,"), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(record("\"a\"\"b\",\"c\"\"d\",x,\"e\"\"\"\"f\",\"\"\"\"\n"),
              (std::vector<std::string>{"a\"b", "c\"d", "x", "e\"\"f", "\""}));
}

// One record read after another into the same Record: each holds its own fields, whether the one before had more
// or fewer fields with a doubled quote.
TEST(CsvReader, EachRecordHoldsItsOwnFields) {
    const std::string text =
        "\"a\"\"1\",\"b\"\"2\",\"c\"\"3\"\nplain,\"q\"\"\"\n\"x,y\",z\n\"m\"\"\",\"n\"\"\",\"o\"\"\",\"p\"\"\"\n";
    const std::vector<std::vector<std::string>> expected = {
        {"a\"1", "b\"2", "c\"3"}, {"plain", "q\""}, {"x,y", "z"}, {"m\"", "n\"", "o\"", "p\""}};
    size_t at = 0, line = 1;
    csv::Record r;
    for (const std::vector<std::string>& fields : expected) {
        ASSERT_TRUE(csv::readRecord(text, at, line, r, 16));
        EXPECT_EQ(std::vector<std::string>(r.fields.begin(), r.fields.end()), fields) << "line " << r.line;
    }
    EXPECT_FALSE(csv::readRecord(text, at, line, r, 16));
}

TEST(CsvReader, RefusesBeforeItHoldsTooMuch) {
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"\"never closed", "line 1: a quote is never closed"},
        {"\"a\"b", "text straight after a closing quote"},
        {std::string(csv::kLongestField + 1, 'x'), "a field longer than"},
        {"\"" + std::string(csv::kLongestField + 1, 'x') + "\"", "a field longer than"},
        {std::string(100, ','), "more than 16 fields in a row"},
    };
    for (const auto& c : cases) {
        try {
            record(c.text);
            ADD_FAILURE() << c.text.substr(0, 40) << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(CsvWriter, QuotesWhatWouldSplitAField) {
    std::string out;
    csv::appendRecord(out, {"plain", "a,b", "say \"hi\"", "two\nlines", ""});
    EXPECT_EQ(out, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\n");
    EXPECT_EQ(record(out), (std::vector<std::string>{"plain", "a,b", "say \"hi\"", "two\nlines", ""}));
}

TEST(CsvImport, EveryRowCountsAndNothingIsDroppedSilently) {
    const struct {
        std::string text;
        size_t foods;
        const char* fault; // nullptr: none
    } cases[] = {
        // A blank line in the middle is passed over, not the end of the foods.
        {"name,purchase,best-before,memo\nmilk,2026-12-01,,\n\negg,2026-12-01,,\n", 2, nullptr},
        // A CSV export's palette table after its foods is no food.
        {"name,purchase\nmilk,2026-12-01\n\nicon,caption\n0,fish\n", 1, nullptr},
        // Trailing empty fields, as spreadsheets leave them.
        {"name,purchase\nmilk,2026-12-01,,\n", 1, nullptr},
        {"name,purchase\nmilk,2026-12-01,x\n", 0, "line 2: the row has 3 fields, the header line 2"},
        {"name,purchase\nmilk,0226-12-01\n", 0, "before 1899-12-30"},
        {"{\"format\":\"zumelto-foods export\"}\n", 0, "this looks like JSON"},
        // Code page 932, as a Japanese spreadsheet saves it: "牛乳".
        {"name,purchase\n\x8b\x8d\x93\xfb,2026-12-01\n", 1, nullptr},
    };
    for (const auto& c : cases) {
        const auto imported = readCsvFoods(c.text, 46000);
        EXPECT_EQ(imported.foods.size(), c.foods) << c.text;
        if (c.fault) {
            ASSERT_FALSE(imported.faults.empty()) << c.text;
            EXPECT_NE(imported.faults[0].find(c.fault), std::string::npos) << imported.faults[0];
        } else {
            EXPECT_TRUE(imported.faults.empty()) << c.text << ": " << imported.faults[0];
        }
    }
    const auto cp932 = readCsvFoods("name\n\x8b\x8d\x93\xfb\n", 46000);
    EXPECT_EQ(cp932.encoding, Encoding::Cp932);
    ASSERT_EQ(cp932.foods.size(), 1u);
    EXPECT_EQ((*cp932.foods.begin()).name, "\x8b\x8d\x93\xfb");
    // Named UTF-8 but not: refused with the line, not read as something else.
    const auto named = readCsvFoods("name\n\x8b\x8d\x93\xfb\n", 46000, Encoding::Utf8);
    ASSERT_FALSE(named.faults.empty());
    EXPECT_NE(named.faults[0].find("line 2"), std::string::npos) << named.faults[0];
}

// Each food's fields, to be compared.
std::vector<std::tuple<std::string, double, double, std::string>> foodsOf(const kivak::command::CsvImport& imported) {
    std::vector<std::tuple<std::string, double, double, std::string>> out;
    for (const kivak::FoodFields& food : imported.foods)
        out.emplace_back(food.name, food.purchase, food.bestBefore, food.memo);
    return out;
}

// A file read in pieces of a mebibyte gives the foods that its rows hold, wherever a row, a quoted line break, a
// doubled quote or a CRLF falls on a piece's edge.
TEST(CsvImport, ReadsAFileInPiecesAsAWhole) {
    std::string text = "name,purchase,best-before,memo\r\n";
    std::vector<std::string> names, memos;
    for (size_t i = 0; text.size() < (size_t{7} << 20) / 2; ++i) {
        const std::string name = "food" + std::to_string(i) + std::string(i % 97, 'n');
        const std::string memo = i % 3 == 0   ? "two\nlines " + std::to_string(i)
                                 : i % 3 == 1 ? "say \"hi\" " + std::string(i % 241, 'q')
                                              : "";
        names.push_back(name);
        memos.push_back(memo);
        std::vector<std::string_view> fields{name, "2026-12-01", i % 2 ? "2026-12-20" : "", memo};
        std::string row;
        csv::appendRecord(row, fields);
        if (i % 5 == 0) row.insert(row.size() - 1, "\r");
        if (i % 7 == 0) row += "\n"; // a blank line
        text += row;
    }
    const auto imported = readCsvFoods(text, 46000);
    ASSERT_TRUE(imported.faults.empty()) << imported.faults[0];
    const auto foods = foodsOf(imported);
    ASSERT_EQ(foods.size(), names.size());
    EXPECT_EQ(imported.rows, names.size());
    for (size_t i = 0; i < foods.size(); ++i) {
        ASSERT_EQ(std::get<0>(foods[i]), names[i]) << "row " << i;
        ASSERT_EQ(std::get<3>(foods[i]), memos[i]) << "row " << i;
        ASSERT_EQ(std::get<2>(foods[i]) < 0, i % 2 == 0) << "row " << i;
    }
}

// Whether a file is UTF-8 or code page 932 is known only at its end: a byte that UTF-8 cannot read after
// megabytes of text reads the whole file as code page 932, as if so named; named UTF-8, it is refused at its line.
TEST(CsvImport, TellsTheEncodingFromTheWholeFile) {
    const std::string header = "name,purchase\n";
    std::string ascii;
    while (ascii.size() < (size_t{3} << 20) / 2)
        ascii += "milk,2026-12-01\n";
    const size_t asciiLines = static_cast<size_t>(std::count(ascii.begin(), ascii.end(), '\n'));
    const std::string utf8Rows = "\xe7\x89\x9b\xe4\xb9\xb3,2026-12-02\n"; // "牛乳" in UTF-8: "迚帑ｹｳ" in code page 932
    const std::string cp932Row = "\x8b\x8d\x93\xfb,2026-12-03\n";         // "牛乳" in code page 932
    const struct {
        const char* what;
        std::string text;
        Encoding found;
    } cases[] = {
        {"ASCII, then code page 932", header + ascii + cp932Row, Encoding::Cp932},
        {"UTF-8 far in", header + ascii + utf8Rows + ascii, Encoding::Utf8},
        {"UTF-8 far in, then code page 932 farther", header + ascii + utf8Rows + ascii + cp932Row, Encoding::Cp932},
        {"code page 932 early, UTF-8 later", header + cp932Row + ascii + utf8Rows, Encoding::Cp932},
    };
    for (const auto& c : cases) {
        const auto detected = readCsvFoods(c.text, 46000);
        ASSERT_TRUE(detected.faults.empty()) << c.what << ": " << detected.faults[0];
        EXPECT_EQ(detected.encoding, c.found) << c.what;
        const auto named = readCsvFoods(c.text, 46000, c.found);
        EXPECT_TRUE(foodsOf(detected) == foodsOf(named)) << c.what;
    }
    const auto refused = readCsvFoods(header + ascii + utf8Rows + ascii + cp932Row, 46000, Encoding::Utf8);
    ASSERT_EQ(refused.faults.size(), 1u);
    EXPECT_EQ(refused.faults[0].rfind("line " + std::to_string(2 * asciiLines + 3) + ": ", 0), 0u) << refused.faults[0];
    EXPECT_TRUE(refused.foods.empty());
}

// Names and memos in plain ASCII skip the converter: what they give is what it gives, control characters included.
TEST(CsvImport, PlainTextIsStoredAsTheConverterStoresIt) {
    for (const std::string name : {"milk", "Milk & Eggs 2", "a\tb", "ctl\x1a", "ctl\x1c", "del\x7f", "~\\^"}) {
        const auto imported = readCsvFoods("name,memo\n\"" + name + "\"," + name + "\n", 46000, Encoding::Utf8);
        ASSERT_TRUE(imported.faults.empty()) << name << ": " << imported.faults[0];
        const auto foods = foodsOf(imported);
        ASSERT_EQ(foods.size(), 1u);
        std::string expected;
        ASSERT_TRUE(kivak::text::utf8ToCp932Exactly(name, expected)) << name;
        EXPECT_EQ(std::get<0>(foods[0]), expected) << name;
        EXPECT_EQ(std::get<3>(foods[0]), expected) << name;
    }
}

// The foods' room in the store: refused at the first row past it, naming it; a file that just fits is read.
TEST(CsvImport, RefusesFoodsThatCouldOnlyMakeAStoreOverTheCap) {
    // Each food: its record (21), three texts' length bytes and image indexes (9), "milk" (4), the purchase
    // date's 8 bytes and "-----" for no best-before date: 47 bytes.
    std::string text = "name,purchase\n";
    for (int i = 0; i < 10; ++i)
        text += "milk,2026-12-01\n";
    const struct {
        uint64_t cap, already; // the cap, and what the store takes before the foods
        bool taken;
        const char* fault;
    } cases[] = {
        {470, 0, true, nullptr},
        {469, 0, false, "line 11: the foods up to this line would make a store over the 469 bytes the fridge reads"},
        {46, 0, false, "line 2: "},
        {1000, 530, true, nullptr},
        {1000, 531, false, "line 11: the foods up to this line would make a store over the 1000 bytes"},
    };
    for (const auto& c : cases) {
        const auto imported = readCsvFoods(text, 46000, Encoding::Detect, {c.cap, c.already, {{8, 8, 8, 8}}});
        EXPECT_EQ(imported.foods.size(), c.taken ? 10u : 0u) << c.cap;
        if (c.fault) {
            ASSERT_EQ(imported.faults.size(), 1u) << c.cap;
            EXPECT_EQ(imported.faults[0].rfind(c.fault, 0), 0u) << imported.faults[0];
        } else {
            EXPECT_TRUE(imported.faults.empty()) << c.cap << ": " << imported.faults[0];
        }
    }
}

// Each date counts at its own text's length, as "yyyy/m/d" writes it: 8 bytes for 2026/1/5, 10 for 2026/12/15,
// 9 for today (2025/12/9, an empty purchase date). The foods of "milk" take 21 + 9 + 4 + 5 bytes besides.
TEST(CsvImport, CountsEachDateAtItsOwnText) {
    const kivak::command::DateTextLengths lengths{{8, 9, 9, 10}};
    const double today = 46000.5;
    const struct {
        std::string rows;
        uint64_t fits;
    } cases[] = {
        {"milk,2026-01-05\nmilk,2026-12-15\n", 2 * 39 + 8 + 10},
        {"milk,2026-12-15,2026-01-05,\n", 21 + 9 + 4 + 10 + 8},
        {"milk\nmilk,\n", 2 * (39 + 9)},
    };
    for (const auto& c : cases) {
        const std::string text = "name,purchase,best-before,memo\n" + c.rows;
        const auto taken = readCsvFoods(text, today, Encoding::Detect, {c.fits, 0, lengths});
        EXPECT_TRUE(taken.faults.empty()) << c.rows << taken.faults[0];
        const auto refused = readCsvFoods(text, today, Encoding::Detect, {c.fits - 1, 0, lengths});
        ASSERT_EQ(refused.faults.size(), 1u) << c.rows;
        EXPECT_NE(refused.faults[0].find("would make a store over"), std::string::npos) << refused.faults[0];
    }
}

// Foods packed as read come back as they went in, over many blocks, whether they share their dates with the food
// before or not (today's is no whole day), and after the list was cut back to a mark.
TEST(CsvImport, PackedFoodsComeBackAsTheyWentIn) {
    kivak::command::PackedFoods packed;
    std::vector<kivak::FoodFields> given;
    auto add = [&](size_t i) {
        const double dates[] = {46000, 46001, 46000.25, -1};
        kivak::FoodFields food{std::string(1 + i % 7, char('a' + i % 26)), dates[(i / 3) % 3], dates[(i / 5) % 4],
                               i % 4 ? std::string() : std::string(i % 255, 'm')};
        packed.push_back(food);
        given.push_back(food);
    };
    for (size_t i = 0; i < 200000; ++i)
        add(i);
    const auto mark = packed.mark();
    for (size_t i = 0; i < 1000; ++i)
        add(i + 7);
    packed.cutBackTo(mark);
    given.resize(mark.count);
    for (size_t i = 0; i < 1000; ++i)
        add(i + 11);
    ASSERT_EQ(packed.size(), given.size());
    size_t i = 0;
    for (const kivak::FoodFields& food : packed) {
        ASSERT_LT(i, given.size());
        ASSERT_EQ(food.name, given[i].name) << i;
        ASSERT_EQ(food.purchase, given[i].purchase) << i;
        ASSERT_EQ(food.bestBefore, given[i].bestBefore) << i;
        ASSERT_EQ(food.memo, given[i].memo) << i;
        ++i;
    }
    EXPECT_EQ(i, given.size());
}

// Packed foods walked among a store's own (packed as the import keeps them) come in the order that inserting them by
// name gives: after the store's foods of the same name, among themselves in the file's order, whichever mark a food
// is found from; before, between and after the store's, and into a store without foods.
TEST(CsvImport, PackedFoodsGoAmongTheStoresAsInsertingByNameGives) {
    const kivak::DateContext dates{kivak::DateFormat("yyyy/mm/dd"), std::nullopt, [] { return 46000.0; }};
    for (const std::vector<const char*>& names :
         {std::vector<const char*>{"apple", "cheese", "cheese", "milk", "tofu"}, std::vector<const char*>{}}) {
        std::vector<kivak::Food> stored;
        for (const char* name : names)
            kivak::foods::addFood(stored, 2, {name, 46000, -1, "stored"}, dates);
        kivak::command::PackedStoreFoods storedPacked;
        for (const kivak::Food& food : stored)
            storedPacked.push_back(food);
        for (const size_t added : {size_t{0}, size_t{1}, size_t{9}, size_t{200}}) {
            kivak::command::PackedFoods packed;
            std::vector<kivak::Food> expected = stored, inserted;
            for (size_t i = 0; i < added; ++i) {
                const char* names[] = {"milk", "banana", "cheese", "zucchini", "apple", "Cheese", "aardvark"};
                kivak::FoodFields fields{names[i % 7], 46000.0 + double(i), i % 3 ? -1.0 : 46010.0, std::to_string(i)};
                packed.push_back(fields);
                kivak::foods::addFood(inserted, -1, fields, dates);
            }
            kivak::foods::insertByName(expected, std::move(inserted));
            std::vector<kivak::Food> walked;
            const kivak::command::FoodsByName foods(std::cref(storedPacked), packed, dates);
            for (int pass = 0; pass < 2; ++pass) {
                walked.clear();
                foods([&walked](kivak::Food&& food) { walked.push_back(std::move(food)); });
                EXPECT_TRUE(walked == expected) << names.size() << " stored, " << added << " added, pass " << pass;
            }
        }
    }
}

TEST(Base64, ReadsOnlyWhatAnEncoderWrites) {
    for (const std::string& bytes :
         std::vector<std::string>{"", "f", "fo", "foo", "foob", std::string("\0\xff\x10", 3)}) {
        std::string text;
        base64::append(text, bytes);
        EXPECT_EQ(base64::decode(text), bytes) << text;
    }
    for (const char* text :
         {"Zg", "Zg=", "Zg==AAAA", "Zm9v=", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n", "=Zm9", "Z===", "Zm-_"})
        EXPECT_FALSE(base64::decode(text).has_value()) << text;
}

} // namespace
