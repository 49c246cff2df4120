#include "import_csv.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unicode/utf8.h>

#include "core/formats/food_store_items.h"
#include "core/system/files.h"
#include "core/text/dates.h"
#include "core/text/text.h"
#include "csv.h"
#include "shown_text.h"
#include "source.h"
#include "store_dates.h"

namespace kivak::command {

namespace {

enum Field { Name, Purchase, BestBefore, Memo, FieldCount };

// Rows may carry a few empty fields more than the header, as spreadsheets leave trailing commas.
constexpr size_t kFieldsBeyondHeader = 8;
constexpr size_t kMostHeaderFields = 1024;

std::string normalizedHeading(std::string_view heading) {
    std::string out;
    for (unsigned char c : heading)
        if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
    return out;
}

// Where each of the four fields stands in a record, from the header line.
std::vector<int> columnsOf(const std::vector<std::string_view>& header) {
    static const char* const names[FieldCount] = {"name", "purchase", "bestbefore", "memo"};
    std::vector<int> columns(FieldCount, -1);
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string heading = normalizedHeading(header[i]);
        for (int f = 0; f < FieldCount; ++f)
            if (heading == names[f] && columns[static_cast<size_t>(f)] < 0) columns[static_cast<size_t>(f)] = int(i);
    }
    return columns;
}

// Code page 932 holds every byte below 0x80 as the same character of ASCII.
bool isPlainAscii(std::string_view bytes) {
    unsigned char all = 0;
    for (char c : bytes)
        all |= static_cast<unsigned char>(c);
    return !(all & 0x80);
}

// The text in code page 932 within the entry dialog's limit, or a fault.
bool entryText(std::string_view utf8, const char* what, std::string& cp932, std::string& fault) {
    if (isPlainAscii(utf8))
        cp932 = utf8;
    else if (!text::utf8ToCp932Exactly(utf8, cp932)) {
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

// Reads one column's dates, the last text it read kept: a receipt's rows mostly share their dates.
class DateColumn {
public:
    DateColumn(const char* what, bool optional, DateValue today, const DateFormat& format)
        : what_(what), optional_(optional), today_(today), thisYear_(yearOf(today)), format_(format) {}

    bool read(std::string_view utf8, DateValue& value, std::string& fault) {
        if (known_ && utf8 == lastText_) {
            value = lastValue_;
            return true;
        }
        if (!readAnew(utf8, value, fault)) return false;
        lastText_ = utf8;
        lastValue_ = value;
        known_ = true;
        return true;
    }

private:
    bool readAnew(std::string_view utf8, DateValue& value, std::string& fault) const {
        const std::string_view trimmed = [&] {
            const size_t begin = utf8.find_first_not_of(' ');
            const size_t end = utf8.find_last_not_of(' ');
            return begin == std::string_view::npos ? std::string_view() : utf8.substr(begin, end - begin + 1);
        }();
        if (trimmed.empty() || (optional_ && trimmed == foods::kNoDate)) {
            value = optional_ ? -1.0 : today_;
            return true;
        }
        std::string cp932;
        if (readIsoDate(trimmed, value) ||
            (text::utf8ToCp932Exactly(trimmed, cp932) &&
             (tryStrToDate(cp932, format_, thisYear_, value) || readYearFirst(cp932, value)))) {
            if (value >= 0) return true;
            fault = std::string("the ") + what_ + " " + shown(utf8) +
                    " is before 1899-12-30, the earliest date the store holds (a typo in the year?)";
            return false;
        }
        fault = std::string("the ") + what_ + " " + shown(utf8) +
                " is not a date (year-month-day, or the short date format " + shortDateFormatForMessages(format_) + ")";
        return false;
    }

    const char* what_;
    bool optional_;
    DateValue today_;
    int thisYear_;
    const DateFormat& format_;
    bool known_ = false;
    std::string lastText_;
    DateValue lastValue_ = 0;
};

// The bytes a food takes in the store: its record, and each text's length byte, bytes and image index; the dates'
// texts as the store writes them.
uint64_t storedSizeOf(const FoodFields& food, size_t purchaseText, size_t bestBeforeText) {
    return store_items::kRecordFixedSize + food.name.size() + food.memo.size() + 3 * store_items::kSubTextFixedSize +
           purchaseText + bestBeforeText;
}

// A date column's text length, the last date's kept: a receipt's rows mostly share their dates.
class DateTextLength {
public:
    size_t of(DateValue date, const DateTextLengths& lengths) {
        if (!known_ || date != date_) {
            date_ = date;
            length_ = lengths.of(date);
            known_ = true;
        }
        return length_;
    }

private:
    bool known_ = false;
    DateValue date_ = 0;
    size_t length_ = 0;
};

// Blank lines in a row, past which a file is taken for something else than foods: a file of nothing but line ends
// would otherwise be read to the import's cap.
constexpr size_t kMostBlankBytes = size_t{4} << 20;

// The line ends at the start of the text, counted as the reader counts them (CR LF is one); a CR at its very end
// may be the first half of a CR LF still to come, and is left.
size_t leadingLineEnds(std::string_view text, bool ended, size_t& lines) {
    size_t i = 0;
    lines = 0;
    while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) {
        if (text[i] == '\r') {
            if (i + 1 == text.size() && !ended) break;
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
        ++i;
        ++lines;
    }
    return i;
}

// How much of the source is taken at a time.
constexpr size_t kPiece = size_t{1} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the reading stands: copied once as it was before the first byte that is not ASCII, so that a file found
// not to be UTF-8 after all is read again from there as code page 932 (up to there, both read the same).
struct Progress {
    std::string text;    // read and made UTF-8, not yet taken apart: from a record's start
    size_t line = 1;     // the line `text` starts on
    size_t rawLine = 1;  // the line the next bytes read start on
    std::string rawHead; // the start of that line, for a message
    bool sawContent = false;
    bool headerRead = false;
    std::vector<int> columns;
    size_t width = 0;
    bool afterBlank = false;
    size_t blankBytes = 0, blankFrom = 0; // the blank lines just read
    bool foodsEnded = false;              // a CSV export's palette table has begun
    uint64_t stored = 0;
    PackedFoods::Mark foods;
    size_t rows = 0, faults = 0;
};

class FoodReader {
public:
    FoodReader(CsvImport& result, DateValue today, const DateFormat& format, StoreRoom room)
        : result_(result), room_(room), purchase_("purchase date", false, today, format),
          bestBefore_("best-before date", true, today, format) {}

    Progress progress;

    void fault(std::string what) {
        if (!faultsFull()) result_.faults.push_back(std::move(what));
    }
    void faultAt(size_t line, const std::string& what) { fault("line " + std::to_string(line) + ": " + what); }
    // Once the faults to be named are in, the rest is not read: nothing is written either way.
    bool faultsFull() const { return result_.faults.size() >= kFaultsKept; }

    // Counts blank lines, which are passed over, and false once there are too many in a row.
    bool passBlank(size_t line, size_t bytes) {
        Progress& p = progress;
        if (p.blankBytes == 0) p.blankFrom = line;
        p.blankBytes += bytes;
        if (p.blankBytes <= kMostBlankBytes) return true;
        faultAt(p.blankFrom, "more than " + sizeForPeople(kMostBlankBytes) +
                                 " of blank lines from here on (is this a CSV file of foods?)");
        return false;
    }

    // Takes apart the records that `progress.text` holds whole (all of them once the source has `ended`). False
    // once nothing more is to be read.
    bool takeRecords(bool ended) {
        Progress& p = progress;
        size_t at = 0;
        bool more = true;
        for (;;) {
            const size_t start = at, startLine = p.line;
            try {
                if (!csv::readRecord(p.text, at, p.line, record_,
                                     p.headerRead ? p.width + kFieldsBeyondHeader : kMostHeaderFields))
                    break;
            } catch (const Failure& e) {
                if (e.kind() == Failure::Kind::CutShort && !ended) {
                    at = start;
                    p.line = startLine;
                    break;
                }
                fault(e.what());
                more = false;
                break;
            }
            // A record that runs to the end of what has come may go on in what comes next.
            if (!ended && at == p.text.size() && p.text.back() != '\n') {
                at = start;
                p.line = startLine;
                break;
            }
            if (record_.blank()) {
                if (!passBlank(startLine, at - start)) {
                    more = false;
                    break;
                }
            } else {
                p.blankBytes = 0;
            }
            if (!(p.headerRead ? takeRow() : takeHeader())) {
                more = false;
                break;
            }
            if (p.foodsEnded) break;
        }
        p.text.erase(0, at);
        if (more && ended && !p.headerRead) {
            fault("line 1: the file is empty; it needs a header line (name,purchase,best-before,memo)");
            more = false;
        }
        return more && !p.foodsEnded;
    }

private:
    bool takeHeader() {
        Progress& p = progress;
        if (record_.blank()) return true;
        p.columns = columnsOf(record_.fields);
        if (p.columns[Name] < 0) {
            faultAt(record_.line, "the header line names no \"name\" column (expected name,purchase,best-before,memo)");
            return false;
        }
        p.width = record_.fields.size();
        p.headerRead = true;
        return true;
    }

    bool takeRow() {
        Progress& p = progress;
        const std::vector<std::string_view>& fields = record_.fields;
        if (record_.blank()) {
            p.afterBlank = true;
            return true;
        }
        // A CSV export goes on with its palette table, which is no food.
        if (p.afterBlank && fields.size() == 2 && fields[0] == "icon" && fields[1] == "caption") {
            p.foodsEnded = true;
            return true;
        }
        p.afterBlank = false;
        ++result_.rows;
        auto field = [&](Field f) -> std::string_view {
            const int column = p.columns[static_cast<size_t>(f)];
            return column >= 0 && static_cast<size_t>(column) < fields.size() ? fields[static_cast<size_t>(column)]
                                                                              : std::string_view();
        };
        std::string fault;
        FoodFields food;
        for (size_t i = p.width; i < fields.size() && fault.empty(); ++i)
            if (!fields[i].empty())
                fault = "the row has " + std::to_string(fields.size()) + " fields, the header line " +
                        std::to_string(p.width);
        if (fault.empty() && field(Name).empty()) fault = "the name is empty";
        const bool ok = fault.empty() && entryText(field(Name), "name", food.name, fault) &&
                        purchase_.read(field(Purchase), food.purchase, fault) &&
                        bestBefore_.read(field(BestBefore), food.bestBefore, fault) &&
                        entryText(field(Memo), "memo", food.memo, fault);
        if (!ok) {
            faultAt(record_.line, fault);
            if (faultsFull()) {
                result_.notReadAfter = p.line - 1;
                return false;
            }
            return true;
        }
        return pack(food);
    }

    // Counts what the food takes in the store and keeps it, packed, while no row has been refused. False once the
    // store would be over its cap.
    bool pack(const FoodFields& food) {
        Progress& p = progress;
        p.stored += storedSizeOf(food, purchaseText_.of(food.purchase, room_.dates),
                                 food.bestBefore < 0 ? foods::kNoDate.size()
                                                     : bestBeforeText_.of(food.bestBefore, room_.dates));
        if (room_.taken + p.stored > room_.cap) {
            faultAt(record_.line, "the foods up to this line would make a store over the " + sizeForPeople(room_.cap) +
                                      " the fridge reads, and the fridge would start empty");
            return false;
        }
        if (result_.faults.empty()) result_.foods.push_back(food);
        return true;
    }

    CsvImport& result_;
    StoreRoom room_;
    DateTextLength purchaseText_, bestBeforeText_;
    DateColumn purchase_, bestBefore_;
    csv::Record record_;
};

// Where the bytes read so far may be cut so that no character is cut in two, in UTF-8 or code page 932: after the
// last line end, else after the last byte below 0x40, which is never part of a longer character in either; npos
// when there is none.
size_t cutAfter(std::string_view raw) {
    if (const size_t end = raw.rfind('\n'); end != std::string_view::npos) return end + 1;
    for (size_t k = raw.size(); k > 0; --k)
        if (static_cast<unsigned char>(raw[k - 1]) < 0x40) return k;
    return std::string_view::npos;
}

} // namespace

bool isUtf8(std::string_view bytes) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
    while (i < length) {
        // ASCII a word at a time: a receipt is mostly digits and commas.
        if (i + 8 <= length) {
            uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            if ((word & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(bytes.data()), i, length, c);
        if (c < 0) return false;
    }
    return bytes.size() <= INT32_MAX;
}

namespace {

// The steps of an import, one piece of the source at a time: decide the encoding, cut a piece, decode it, then read
// its records, whose rows FoodReader checks and packs.
class CsvReading {
public:
    CsvReading(Source& source, CsvImport& result, DateValue today, const DateFormat& format, StoreRoom room)
        : source_(source), result_(result), reader_(result, today, format, room), p(reader_.progress) {}

    // A byte-order mark says UTF-8; else the caller's `encoding`, else the bytes decide as they come.
    void decideEncoding(Encoding encoding) {
        while (!ended_ && raw_.size() < kByteOrderMark.size())
            ended_ = source_.take(raw_, kByteOrderMark.size() - raw_.size()) == 0;
        if (std::string_view(raw_).substr(0, 3) == kByteOrderMark) {
            raw_.erase(0, 3);
            if (encoding == Encoding::Detect) encoding = Encoding::Utf8;
        }
        settled_ = encoding != Encoding::Detect;
        result_.encoding = encoding == Encoding::Cp932 ? Encoding::Cp932 : Encoding::Utf8;
    }

    // A piece of the source, cut where no character is cut; a record cut off goes on in the next piece, which is
    // made at least as long as it, so that nothing is taken apart more than twice over.
    std::string_view nextPiece() {
        size_t want = std::max(kPiece, p.text.size()), cut = std::string::npos;
        for (;;) {
            while (!ended_ && raw_.size() < want)
                ended_ = source_.take(raw_, want - raw_.size()) == 0;
            cut = ended_ ? raw_.size() : cutAfter(raw_);
            if (cut != std::string::npos) break;
            // No byte below 0x40 in this many makes a field too long whatever comes next: cut it, at the start of
            // a UTF-8 character.
            if (raw_.size() > 2 * csv::kLongestField + 4) {
                cut = raw_.size();
                for (int back = 0; back < 3 && cut > 1 && (static_cast<unsigned char>(raw_[cut - 1]) & 0xC0) == 0x80;
                     ++back)
                    --cut;
                if (static_cast<unsigned char>(raw_[cut - 1]) >= 0xC0) --cut;
                break;
            }
            want += kPiece;
        }
        return std::string_view(raw_.data(), cut);
    }

    // Appends the piece to the text as UTF-8, and takes it from the bytes read. False when the file was named
    // UTF-8 and is not: the result then holds that one fault.
    bool decode(std::string_view piece) {
        const size_t cut = piece.size();
        if (!settled_ && !before_ && !isPlainAscii(piece)) {
            before_ = p;
            before_->foods = result_.foods.mark();
            before_->faults = result_.faults.size();
            before_->rows = result_.rows;
        }
        if (before_) since_ += piece;
        if (result_.encoding == Encoding::Utf8 && !isUtf8(piece)) {
            if (settled_) {
                // Named as UTF-8 but not: the first line that is not says where, and nothing else is said.
                size_t line = p.rawLine, begin = 0;
                std::string text;
                for (; begin <= piece.size(); ++line) {
                    const size_t end = std::min(piece.find('\n', begin), piece.size());
                    text = (begin == 0 ? p.rawHead : std::string()) + std::string(piece.substr(begin, end - begin));
                    if (!isUtf8(text)) break;
                    begin = end + 1;
                }
                result_ = CsvImport();
                reader_.faultAt(line, shown(text) + " is not UTF-8 (for a file saved in code page 932, give "
                                                    "--encoding cp932)");
                return false;
            }
            // Code page 932 after all: read again from the first byte that was not ASCII.
            p = std::move(*before_);
            result_.foods.cutBackTo(p.foods);
            result_.faults.resize(p.faults);
            result_.rows = p.rows;
            before_.reset();
            replay_ = std::move(since_);
            since_ = std::string();
            piece = replay_;
            result_.encoding = Encoding::Cp932;
            settled_ = true;
        }
        if (const size_t lastEnd = piece.rfind('\n'); lastEnd == std::string::npos) {
            if (p.rawHead.size() < csv::kLongestField) p.rawHead += piece.substr(0, csv::kLongestField);
        } else {
            p.rawLine += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
            p.rawHead = piece.substr(lastEnd + 1, csv::kLongestField);
        }
        if (result_.encoding == Encoding::Cp932 && !isPlainAscii(piece))
            p.text += text::fromCp932(piece);
        else
            p.text += piece;
        raw_.erase(0, cut);
        replay_ = std::string();
        return true;
    }

    // Reads the records the text holds whole. False once nothing more is to be read.
    bool readRecords() {
        if (!p.sawContent) {
            // Blank lines before the header go as they come.
            size_t lines = 0;
            if (const size_t ends = leadingLineEnds(p.text, ended_, lines); ends > 0) {
                if (!reader_.passBlank(p.line, ends)) return false;
                p.text.erase(0, ends);
                p.line += lines;
            }
            if (const size_t first = p.text.find_first_not_of(" \t\r\n"); first != std::string::npos) {
                if (p.text[first] == '{' || p.text[first] == '[') {
                    reader_.fault("line 1: this looks like JSON, not a header line; an export of zumelto-foods is "
                                  "imported with --json");
                    return false;
                }
                p.sawContent = true;
            } else if (!ended_ && p.text.size() <= csv::kLongestField) {
                return true;
            }
            // Else blanks that are no line ends, longer than any field: the header line's fault.
        }
        if (p.foodsEnded) {
            // The rest is the export's other tables: read on only while it may yet show the file is no UTF-8.
            p.text.clear();
            return !(settled_ || ended_);
        }
        if (!reader_.takeRecords(ended_) && (settled_ || !p.foodsEnded)) return false;
        return !(ended_ && p.text.empty());
    }

    // Once reading has stopped: no foods for a file with faults.
    void finish() {
        if (result_.notReadAfter && ended_ && raw_.find_first_not_of(" \t\r\n") == std::string::npos &&
            p.text.find_first_not_of(" \t\r\n") == std::string::npos)
            result_.notReadAfter = 0; // nothing was left to look at
        if (!result_.faults.empty()) result_.foods.clear();
    }

private:
    Source& source_;
    CsvImport& result_;
    FoodReader reader_;
    Progress& p;
    std::string raw_, replay_;
    bool ended_ = false;
    bool settled_ = false;
    // While UTF-8 cannot yet be told from code page 932: where the reading stood before the first byte that is
    // not ASCII, and the bytes read since.
    std::optional<Progress> before_;
    std::string since_;
};

} // namespace

CsvImport readCsvFoods(Source& source, DateValue today, const DateFormat& format, Encoding encoding, StoreRoom room) {
    CsvImport result;
    CsvReading reading(source, result, today, format, room);
    reading.decideEncoding(encoding);
    for (;;) {
        if (!reading.decode(reading.nextPiece())) return result;
        if (!reading.readRecords()) break;
    }
    reading.finish();
    return result;
}

CsvImport readCsvFoods(std::string_view text, DateValue today, Encoding encoding, StoreRoom room) {
    Source source(text, "the text");
    return readCsvFoods(source, today, DateFormat::ofLocale(), encoding, room);
}

DateTextLengths dateTextLengths(const DateFormat& format) {
    DateTextLengths lengths;
    for (int month : {1, 10})
        for (int day : {1, 10})
            lengths.byDigits[(month >= 10) * 2 + (day >= 10)] =
                static_cast<uint8_t>(std::min<size_t>(dateToStr(encodeDate(2001, month, day), format).size(), 0xFF));
    return lengths;
}

size_t DateTextLengths::of(DateValue date) const {
    int year, month, day;
    decodeDate(date, year, month, day);
    return byDigits[(month >= 10) * 2 + (day >= 10)];
}

} // namespace kivak::command
