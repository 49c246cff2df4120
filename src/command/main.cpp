// zumelto-foods: the fridge's foods for terminals and scripts. It reads and writes the program's own files
// beside the program, through the same core, and never while a fridge could undo what it writes.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "core/error.h"
#include "store_files.h"

using namespace kivak::command;

namespace {

const char* const kUsage = R"TXT(Usage: zumelto-foods [--folder DIR|FILE] COMMAND [OPTIONS]

The foods of the Zumelto fridge, outside its window. COMMAND is one of:
  list        every food: status as of today, best-before date, name, purchase date, memo, icon
  expiring    the foods whose best-before date is near or past (exit status 1 when there are any)
  export      the whole store as JSON or CSV, for a backup a person can read
  import      adds the foods of a CSV file, or replaces the store with a JSON export
  check       whether the store and the settings file read whole

Options for every command:
  -f, --folder DIR|FILE  the fridge's folder, or its Foods.kvk (default: the folder this command lives in)
  -h, --help             help for the command
      --version          the version

Exit status: 0 done, 1 failed (for expiring: there are foods to eat), 2 wrong usage.
Run 'zumelto-foods COMMAND --help' for a command's options.
)TXT";

const char* helpOf(const std::string& command) {
    if (command == "list")
        return R"TXT(Usage: zumelto-foods list [--json|--csv] [--folder DIR|FILE]

One line per food, in the order the store holds them: status as of today (fresh, near, expired; none
without a best-before date), best-before date, name, purchase date, memo and icon caption. Dates are
ISO 8601 (2026-12-16) whatever short date format the store's texts were written in; a text that cannot be
read as a date is shown as it stands and named on standard error.

  --json   a JSON array of objects, for programs
  --csv    CSV with a header line (UTF-8)
Without either: aligned columns for a terminal.
)TXT";
    if (command == "expiring")
        return R"TXT(Usage: zumelto-foods expiring [--days N] [--json|--csv] [--folder DIR|FILE]

The foods whose best-before date is within N days from today, or past. Without --days, the fridge's own
rule: today, tomorrow and the day after are near. Foods without a best-before date never expire.

Exit status: 0 when there are none, 1 when there are some, 2 wrong usage, 3 when the store cannot be read;
so a script can write:  zumelto-foods expiring || notify-send "Zumelto" "$(zumelto-foods expiring)"

  --days N  how many days ahead count (0 = today only)
  --json, --csv  as for list
)TXT";
    if (command == "export")
        return R"TXT(Usage: zumelto-foods export --json|--csv [--folder DIR|FILE] > backup

The whole store on standard output.
  --json  foods with every field (also the texts exactly as stored), the palette's captions, both icon
          lists with every icon's 32x32 and 16x16 pictures as PNG, the food list's columns and widths;
          'zumelto-foods import --json' of it gives back the same store byte for byte.
  --csv   three tables a spreadsheet opens, apart by blank lines: the foods (their first four columns
          are those import reads), the palette's captions, and the food list's width and columns.
)TXT";
    if (command == "import")
        return R"TXT(Usage: zumelto-foods import [--json] FILE [--folder DIR|FILE]

Without --json: adds the foods of a CSV file (UTF-8, a header line naming the columns name, purchase,
best-before, memo; other columns are passed over) to the store, as the fridge's entry dialog adds them:
status computed, dates written in the short date format, names and memos at most 255 bytes of code page
932, and each food put among the others by name, as the fridge keeps its list. Dates are year-month-day
(2026-12-16) or in the short date format; an empty purchase date is today, an empty best-before date (or
-----) none. A blank line ends the foods.

With --json: replaces the store with a JSON export of zumelto-foods.

Every row is checked before anything is written: a bad one is named with its line number and the store
stays as it was. The store is written whole and atomically. A running fridge owns its folder: import
refuses while one runs there. FILE may be - for standard input.
)TXT";
    if (command == "check")
        return R"TXT(Usage: zumelto-foods check [--folder DIR|FILE]

Reads Foods.kvk and Kivak.ini as the fridge would and says on standard error whether each reads whole,
and whether the store's dates read in this machine's short date format. A missing file is fine: the
fridge starts without it. Exit status 0 when everything reads, 1 when something does not.
)TXT";
    return nullptr;
}

struct UsageError {
    std::string message;
    std::string command;
};

struct Arguments {
    std::string command;
    std::string folder;
    bool json = false, csv = false, help = false, version = false;
    std::optional<long> days;
    std::vector<std::string> operands;
};

Arguments parse(int argc, char** argv) {
    Arguments a;
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const std::string& option) {
            if (i + 1 >= argc) throw UsageError{option + " needs a value", a.command};
            return std::string(argv[++i]);
        };
        if (arg == "-h" || arg == "--help") {
            a.help = true;
        } else if (arg == "--version") {
            a.version = true;
        } else if (arg == "-f" || arg == "--folder" || arg.rfind("--folder=", 0) == 0) {
            if (folderGiven) throw UsageError{"--folder is given twice", a.command};
            folderGiven = true;
            a.folder = arg.rfind("--folder=", 0) == 0 ? arg.substr(9) : value(arg);
            if (a.folder.empty()) throw UsageError{"--folder needs a folder or a store file", a.command};
        } else if (arg == "--json") {
            a.json = true;
        } else if (arg == "--csv") {
            a.csv = true;
        } else if (arg == "--days" || arg.rfind("--days=", 0) == 0) {
            const std::string text = arg == "--days" ? value(arg) : arg.substr(7);
            char* end = nullptr;
            errno = 0;
            const long days = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end || errno || days < 0 || days > 100000)
                throw UsageError{"--days needs a whole number of days from 0 to 100000, not '" + text + "'", a.command};
            a.days = days;
        } else if (arg == "-" || arg.empty() || arg[0] != '-') {
            if (a.command.empty())
                a.command = arg;
            else
                a.operands.push_back(arg);
        } else if (arg == "--") {
            for (++i; i < argc; ++i)
                (a.command.empty() ? a.command : a.operands.emplace_back()) = argv[i];
        } else {
            throw UsageError{"unknown option '" + arg + "'", a.command};
        }
    }
    return a;
}

void check(bool condition, const std::string& message, const Arguments& a) {
    if (!condition) throw UsageError{message, a.command};
}

int run(const Arguments& a) {
    if (a.version) {
        std::cout << "zumelto-foods " << KIVAK_VERSION << "\n";
        return 0;
    }
    if (a.command.empty()) {
        if (a.help) {
            std::cout << kUsage;
            return 0;
        }
        throw UsageError{"a command is missing", ""};
    }
    const char* help = helpOf(a.command);
    if (!help) throw UsageError{"unknown command '" + a.command + "'", ""};
    if (a.help) {
        std::cout << help;
        return 0;
    }
    check(!(a.json && a.csv), "--json and --csv do not go together", a);
    check(!a.days || a.command == "expiring", "--days is for expiring only", a);
    check(a.command == "import" || a.operands.empty(), "unexpected '" + (a.operands.empty() ? "" : a.operands[0]) + "'",
          a);
    check(a.command != "check" || (!a.json && !a.csv), "check takes no --json or --csv", a);
    const Place place = placeOf(a.folder);
    const Format format = a.json ? Format::Json : a.csv ? Format::Csv : Format::Aligned;
    if (a.command == "list") return listFoods(place, format);
    if (a.command == "expiring") return listExpiring(place, format, a.days);
    if (a.command == "export") {
        check(a.json || a.csv, "export needs --json or --csv", a);
        return exportStore(place, a.json);
    }
    if (a.command == "import") {
        check(!a.csv, "import reads CSV without an option; --csv is for list and export", a);
        check(a.operands.size() == 1, a.operands.empty() ? "import needs a file" : "import takes one file", a);
        return importFile(place, a.operands[0], a.json);
    }
    return checkFiles(place);
}

} // namespace

int main(int argc, char** argv) {
    // The user's locale for the collator and the short date format, as the program takes them.
    std::setlocale(LC_ALL, "");
    std::string command;
    try {
        const Arguments arguments = parse(argc, argv);
        command = arguments.command;
        const int status = run(arguments);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::cerr << "zumelto-foods: cannot write the output: " << std::strerror(errno) << "\n";
            return command == "expiring" ? 3 : 1;
        }
        return status;
    } catch (const UsageError& e) {
        std::cerr << "zumelto-foods: " << e.message << "\nTry 'zumelto-foods "
                  << (e.command.empty() ? "" : e.command + " ") << "--help'.\n";
        return 2;
    } catch (const kivak::Error& e) {
        std::cerr << "zumelto-foods: " << utf8(e.what()) << "\n";
        return command == "expiring" ? 3 : 1;
    } catch (const std::exception& e) {
        std::cerr << "zumelto-foods: " << e.what() << "\n";
        return command == "expiring" ? 3 : 1;
    }
}
