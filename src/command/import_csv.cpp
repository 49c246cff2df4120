#include "import_csv.h"

#include <cctype>
#include <stdexcept>
#include <unicode/utf8.h>

#include "core/files.h"
#include "core/food_store_items.h"
#include "core/text.h"
#include "csv.h"
#include "store_files.h"

namespace kivak::command {

namespace {

enum Field { Name, Purchase, BestBefore, Memo, FieldCount };

// Rows may carry a few empty fields more than the header, as spreadsheets leave trailing commas.
constexpr size_t kFieldsBeyondHeader = 8;
constexpr size_t kMostHeaderFields = 1024;

std::string normalizedHeading(const std::string& heading) {
    std::string out;
    for (unsigned char c : heading)
        if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
    return out;
}

// Where each of the four fields stands in a record, from the header line.
std::vector<int> columnsOf(const std::vector<std::string>& header) {
    static const char* const names[FieldCount] = {"name", "purchase", "bestbefore", "memo"};
    std::vector<int> columns(FieldCount, -1);
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string heading = normalizedHeading(header[i]);
        for (int f = 0; f < FieldCount; ++f)
            if (heading == names[f] && columns[static_cast<size_t>(f)] < 0) columns[static_cast<size_t>(f)] = int(i);
    }
    return columns;
}

// The text in code page 932 within the entry dialog's limit, or a fault.
bool entryText(const std::string& utf8, const char* what, std::string& cp932, std::string& fault) {
    if (!text::utf8ToCp932Exactly(utf8, cp932)) {
        fault = std::string("the ") + what + " " + shown(utf8) + " holds a character that code page 932 cannot hold";
        return false;
    }
    if (cp932.size() > foods::kMaxTextBytes) {
        fault = std::string("the ") + what + " is too long: " + std::to_string(cp932.size()) +
                " bytes of code page 932, at most " + std::to_string(foods::kMaxTextBytes);
        return false;
    }
    return true;
}

bool dateOf(const std::string& utf8, const char* what, bool optional, DateValue today, DateValue& value,
            std::string& fault) {
    const std::string trimmed = [&] {
        const size_t begin = utf8.find_first_not_of(' ');
        const size_t end = utf8.find_last_not_of(' ');
        return begin == std::string::npos ? std::string() : utf8.substr(begin, end - begin + 1);
    }();
    if (trimmed.empty() || (optional && trimmed == foods::kNoDate)) {
        value = optional ? -1.0 : today;
        return true;
    }
    std::string cp932;
    if (readIsoDate(trimmed, value) || (text::utf8ToCp932Exactly(trimmed, cp932) && readStoredDate(cp932, value))) {
        if (value >= 0) return true;
        fault = std::string("the ") + what + " " + shown(utf8) +
                " is before 1899-12-30, the earliest date the store holds (a typo in the year?)";
        return false;
    }
    fault = std::string("the ") + what + " " + shown(utf8) +
            " is not a date (year-month-day, or the short date format " + shortDateFormatForMessages() + ")";
    return false;
}

// What a food takes in the store: its record, and each text's length byte, bytes and image index.
size_t storedSize(const FoodFields& food) {
    return store_items::kRecordFixedSize + food.name.size() + food.memo.size() + 3 * store_items::kSubTextFixedSize +
           2 * 12;
}

} // namespace

bool isUtf8(std::string_view bytes) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
    while (i < length) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(bytes.data()), i, length, c);
        if (c < 0) return false;
    }
    return bytes.size() <= INT32_MAX;
}

CsvImport readCsvFoods(std::string_view bytes, DateValue today, Encoding encoding) {
    CsvImport result;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        if (encoding == Encoding::Detect) encoding = Encoding::Utf8;
    }
    if (encoding == Encoding::Detect) encoding = isUtf8(bytes) ? Encoding::Utf8 : Encoding::Cp932;
    result.encoding = encoding;
    std::string converted;
    if (encoding == Encoding::Cp932) {
        converted = text::fromCp932(bytes);
        bytes = converted;
    } else if (!isUtf8(bytes)) {
        // Named as UTF-8 but not: the first line that is not says where.
        size_t line = 1, start = 0;
        for (size_t end; (end = bytes.find('\n', start)) != std::string_view::npos || start < bytes.size(); ++line) {
            const std::string_view text = bytes.substr(start, end == std::string_view::npos ? end : end - start);
            if (!isUtf8(text)) {
                result.faults.push_back("line " + std::to_string(line) + ": " + shown(text) +
                                        " is not UTF-8 (for a file saved in code page 932, give --encoding cp932)");
                return result;
            }
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    std::string_view text = bytes;
    if (const size_t first = text.find_first_not_of(" \t\r\n");
        first != std::string_view::npos && (text[first] == '{' || text[first] == '[')) {
        result.faults.push_back("line 1: this looks like JSON, not a header line; an export of zumelto-foods is "
                                "imported with --json");
        return result;
    }
    size_t at = 0, line = 1;
    csv::Record record;
    try {
        do {
            if (!csv::readRecord(text, at, line, record, kMostHeaderFields)) {
                result.faults.push_back(
                    "line 1: the file is empty; it needs a header line (name,purchase,best-before,memo)");
                return result;
            }
        } while (record.blank());
    } catch (const std::runtime_error& e) {
        result.faults.push_back(e.what());
        return result;
    }
    const std::vector<int> columns = columnsOf(record.fields);
    if (columns[Name] < 0) {
        result.faults.push_back("line " + std::to_string(record.line) +
                                ": the header line names no \"name\" column (expected name,purchase,best-before,memo)");
        return result;
    }
    const size_t headerWidth = record.fields.size();
    result.longestRow = (headerWidth + kFieldsBeyondHeader) * (2 * csv::kLongestField + 3);
    size_t stored = 0;
    bool afterBlank = false;
    for (;;) {
        try {
            if (!csv::readRecord(text, at, line, record, headerWidth + kFieldsBeyondHeader)) break;
        } catch (const std::runtime_error& e) {
            result.faults.push_back(e.what());
            break;
        }
        if (record.blank()) {
            afterBlank = true;
            continue;
        }
        // A CSV export goes on with its palette table, which is no food.
        if (afterBlank && record.fields.size() == 2 && record.fields[0] == "icon" && record.fields[1] == "caption")
            break;
        afterBlank = false;
        ++result.rows;
        auto field = [&](Field f) -> const std::string& {
            static const std::string none;
            const int column = columns[static_cast<size_t>(f)];
            return column >= 0 && static_cast<size_t>(column) < record.fields.size()
                       ? record.fields[static_cast<size_t>(column)]
                       : none;
        };
        std::string fault;
        FoodFields food;
        if (record.fields.size() > headerWidth) {
            for (size_t i = headerWidth; i < record.fields.size() && fault.empty(); ++i)
                if (!record.fields[i].empty())
                    fault = "the row has " + std::to_string(record.fields.size()) + " fields, the header line " +
                            std::to_string(headerWidth);
        }
        if (fault.empty() && field(Name).empty()) fault = "the name is empty";
        const bool ok = fault.empty() && entryText(field(Name), "name", food.name, fault) &&
                        dateOf(field(Purchase), "purchase date", false, today, food.purchase, fault) &&
                        dateOf(field(BestBefore), "best-before date", true, today, food.bestBefore, fault) &&
                        entryText(field(Memo), "memo", food.memo, fault);
        if (!ok) {
            result.faults.push_back("line " + std::to_string(record.line) + ": " + fault);
            continue;
        }
        stored += storedSize(food);
        if (stored > kStoreFileLimit) {
            result.faults.push_back("line " + std::to_string(record.line) +
                                    ": the foods so far already make a store larger than the fridge reads");
            break;
        }
        if (result.faults.empty()) result.foods.push_back(std::move(food));
    }
    if (!result.faults.empty()) result.foods.clear();
    return result;
}

} // namespace kivak::command
