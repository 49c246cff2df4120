// The command's CSV and base64 readers: each row a fault that a lax reader lets through.
#include <gtest/gtest.h>

#include "base64.h"
#include "csv.h"
#include "import_csv.h"

namespace csv = kivak::command::csv;
namespace base64 = kivak::command::base64;
using kivak::command::Encoding;
using kivak::command::readCsvFoods;

namespace {

std::vector<std::string> record(std::string_view text, size_t most = 16) {
    size_t at = 0, line = 1;
    csv::Record r;
    csv::readRecord(text, at, line, r, most);
    return r.fields;
}

TEST(CsvReader, ReadsFieldsAsSpreadsheetsWriteThem) {
    EXPECT_EQ(record("a,\"b,c\",\"say \"\"hi\"\"\"\r\nnext"), (std::vector<std::string>{"a", "b,c", "say \"hi\""}));
    EXPECT_EQ(record("\"two\nlines\",x"), (std::vector<std::string>{"two\nlines", "x"}));
    EXPECT_EQ(record(",,"), (std::vector<std::string>{"", "", ""}));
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
    EXPECT_EQ(cp932.foods[0].name, "\x8b\x8d\x93\xfb");
    // Named UTF-8 but not: refused with the line, not read as something else.
    const auto named = readCsvFoods("name\n\x8b\x8d\x93\xfb\n", 46000, Encoding::Utf8);
    ASSERT_FALSE(named.faults.empty());
    EXPECT_NE(named.faults[0].find("line 2"), std::string::npos) << named.faults[0];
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
