/*
 * Walks the arguments once from left to right and sorts each into an option, the subcommand or an
 * operand. The first plain word becomes the subcommand and later ones its operands. What was given
 * is also gathered as bits in one set, which optionName can turn back into words for a message.
 * The first fault ends the walk with a UsageError carrying the subcommand as known so far, which
 * is empty if the fault comes before it.
 */
#include "parser.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "shown_text.h"

namespace kivak::command {

const char* optionName(Option option) {
    switch (option) {
    case JsonOption:
        return "--json";
    case CsvOption:
        return "--csv";
    case DaysOption:
        return "--days";
    case StatusOption:
        return "--status";
    case EncodingOption:
        return "--encoding";
    case FileOperand:
        break;
    }
    return "a file";
}

Options parse(int argc, char** argv) {
    Options a;
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // "--name=value" or "--name value".
        auto valueOf = [&](const std::string& option) -> std::optional<std::string> {
            // Here the next argument is used up whatever it looks like: "--folder --json" names a
            // folder "--json".
            if (arg == option) {
                if (i + 1 >= argc) throw UsageError{option + " needs a value", a.command};
                return std::string(argv[++i]);
            }
            // "--days=7" gives "7", and "--days=" gives an empty text rather than no match, so
            // each option judges emptiness itself.
            if (arg.rfind(option + "=", 0) == 0) return arg.substr(option.size() + 1);
            return std::nullopt;
        };
        if (arg == "-h" || arg == "--help") {
            a.help = true;
        } else if (arg == "--version") {
            a.version = true;
        } else if (auto folder = arg == "-f" ? valueOf("-f") : valueOf("--folder")) {
            if (folderGiven) throw UsageError{"--folder is given twice", a.command};
            folderGiven = true;
            a.folder = *folder;
            if (a.folder.empty()) throw UsageError{"--folder needs a folder or a store file", a.command};
        } else if (arg == "--json") {
            a.given |= JsonOption;
        } else if (arg == "--csv") {
            a.given |= CsvOption;
        } else if (auto days = valueOf("--days")) {
            char* end = nullptr;
            // strtol sets errno only on failure, so an older value would be taken for an overflow.
            errno = 0;
            const long value = std::strtol(days->c_str(), &end, 10);
            // Empty text needs its own test, as strtol would give 0 with nothing left over; "7d"
            // is refused by the "d" left at end.
            if (days->empty() || *end || errno || value < 0 || value > 100000)
                throw UsageError{"--days needs a whole number of days from 0 to 100000, not " + shown(*days),
                                 a.command};
            a.days = value;
            a.given |= DaysOption;
        } else if (auto status = valueOf("--status")) {
            for (size_t start = 0;;) {
                const size_t comma = status->find(',', start);
                // On the last part comma is npos and substr stops at the end of the text. "a,,b"
                // gives "a", "" and "b": empty parts are kept.
                a.statuses.push_back(status->substr(start, comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            a.given |= StatusOption;
        } else if (auto encoding = valueOf("--encoding")) {
            // Case, hyphens and underscores do not matter: "Shift_JIS" is compared as "shiftjis".
            std::string e;
            for (char c : *encoding)
                if (c != '-' && c != '_') e += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (e == "utf8")
                a.encoding = Encoding::Utf8;
            else if (e == "cp932" || e == "shiftjis" || e == "sjis" || e == "windows31j")
                a.encoding = Encoding::Cp932;
            else
                throw UsageError{"--encoding takes utf-8 or cp932, not " + shown(*encoding), a.command};
            a.given |= EncodingOption;
        } else if (arg == "-" || arg.empty() || arg[0] != '-') {
            if (a.command.empty())
                a.command = arg;
            else
                a.operands.push_back(arg);
        } else if (arg == "--") {
            // After "--" even words with a leading hyphen are plain, and the first still becomes
            // the subcommand if there is none yet.
            for (++i; i < argc; ++i)
                (a.command.empty() ? a.command : a.operands.emplace_back()) = argv[i];
        } else {
            throw UsageError{"unknown option '" + escaped(arg) + "'", a.command};
        }
    }
    // Operands get a bit like the options, so both can be checked the same way.
    if (!a.operands.empty()) a.given |= FileOperand;
    return a;
}

} // namespace kivak::command
