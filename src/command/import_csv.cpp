#include "import_csv.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/foods.h"
#include "core/text.h"
#include "csv.h"
#include "store_files.h"

namespace kivak::command {

namespace {

enum Field { Name, Purchase, BestBefore, Memo, FieldCount };

std::string normalizedHeading(std::string heading) {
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
        fault = std::string("the ") + what + " \"" + utf8 + "\" holds a character that code page 932 cannot hold" +
                " (or is not UTF-8)";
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
    if (readIsoDate(trimmed, value)) return true;
    std::string cp932;
    if (text::utf8ToCp932Exactly(trimmed, cp932) && tryStrToDate(cp932, value)) return true;
    fault = std::string("the ") + what + " \"" + utf8 + "\" is not a date (year-month-day, or the short date format " +
            shortDateFormatForMessages() + ")";
    return false;
}

} // namespace

CsvImport readCsvFoods(std::string_view text, DateValue today) {
    CsvImport result;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t at = 0, line = 1;
    csv::Record record;
    try {
        if (!csv::readRecord(text, at, line, record)) {
            result.faults.push_back(
                "line 1: the file is empty; it needs a header line (name,purchase,best-before,memo)");
            return result;
        }
    } catch (const std::runtime_error& e) {
        result.faults.push_back(e.what());
        return result;
    }
    const std::vector<int> columns = columnsOf(record.fields);
    if (columns[Name] < 0) {
        result.faults.push_back("line 1: the header line names no \"name\" column "
                                "(expected name,purchase,best-before,memo)");
        return result;
    }
    const size_t headerWidth = record.fields.size();
    for (;;) {
        try {
            if (!csv::readRecord(text, at, line, record)) break;
        } catch (const std::runtime_error& e) {
            result.faults.push_back(e.what());
            break;
        }
        if (record.fields.size() == 1 && record.fields[0].empty()) break;
        auto field = [&](Field f) -> const std::string& {
            static const std::string none;
            const int column = columns[static_cast<size_t>(f)];
            return column >= 0 && static_cast<size_t>(column) < record.fields.size()
                       ? record.fields[static_cast<size_t>(column)]
                       : none;
        };
        std::string fault, name, memo;
        DateValue purchase = 0, bestBefore = -1.0;
        if (record.fields.size() > headerWidth)
            fault = "the row has " + std::to_string(record.fields.size()) + " fields, the header line " +
                    std::to_string(headerWidth);
        else if (field(Name).empty())
            fault = "the name is empty";
        const bool ok = fault.empty() && entryText(field(Name), "name", name, fault) &&
                        dateOf(field(Purchase), "purchase date", false, today, purchase, fault) &&
                        dateOf(field(BestBefore), "best-before date", true, today, bestBefore, fault) &&
                        entryText(field(Memo), "memo", memo, fault);
        if (!ok) {
            result.faults.push_back("line " + std::to_string(record.line) + ": " + fault);
            continue;
        }
        foods::addFood(result.foods, -1, FoodFields{std::move(name), purchase, bestBefore, std::move(memo)});
    }
    if (!result.faults.empty()) result.foods.clear();
    return result;
}

} // namespace kivak::command
