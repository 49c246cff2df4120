// Each failure of the core in the command's words, and how the command ends on each failure.
#include <gtest/gtest.h>

#include <new>
#include <set>
#include <stdexcept>

#include "core/text/error.h"
#include "core/text/text.h"
#include "failure.h"

using kivak::Error;
using kivak::ErrorCode;
using kivak::command::Failure;

namespace {

// One failure of the core and the whole text expected for it. The text is compared for equality,
// not searched for, so a change of one character in a message shows here.
struct Words {
    ErrorCode code;
    std::vector<std::string> args; // UTF-8 here, code page 932 in the error
    bool caused;                   // wraps NotAnInteger("x")
    const char* command;
};

// One row per code, in the order of the codes: a code added without its words here fails the first check.
const Words kWords[] = {
    {ErrorCode::NotAnInteger, {"ten"}, false, "'ten' is not a whole number"},
    {ErrorCode::NotADate, {"12/19/2026"}, false, "'12/19/2026' is not a date"},
    {ErrorCode::StreamRead, {}, false, "its stream ends too soon or breaks its rules"},
    {ErrorCode::StreamWrite, {}, false, "a stream could not be written whole"},
    {ErrorCode::BadStreamFormat, {}, false, "it is not a stream of the fridge's form"},
    {ErrorCode::BadPropertyValue, {}, false, "a property's value is not valid"},
    {ErrorCode::NoProperty, {}, false, "a property that does not exist"},
    {ErrorCode::BadPropertyPath, {}, false, "a property's path is not valid"},
    {ErrorCode::ImageListRead, {}, false, "an image list's data could not be read from the stream"},
    {ErrorCode::ImageListWrite, {}, false, "an image list's data could not be written to the stream"},
    {ErrorCode::InvalidIcon, {}, false, "the icon's image is not valid"},
    {ErrorCode::CannotOpen, {"/home/たろう/Foods.kvk"}, false, "cannot open the file /home/たろう/Foods.kvk"},
    {ErrorCode::CannotCreate, {"/tmp/Kivak.ini"}, false, "cannot create the file /tmp/Kivak.ini"},
    {ErrorCode::FolderChanged, {"/home/u/fridge/"}, false, "the folder /home/u/fridge/ is no longer the one it was"},
    {ErrorCode::WhileReading,
     {"FoodList.ListView1.Items.Data"},
     true,
     "while reading FoodList.ListView1.Items.Data: 'x' is not a whole number"},
    {ErrorCode::NoFileThere, {}, true, "'x' is not a whole number: it is no file, so it is neither read nor written"},
    {ErrorCode::LinkToNothing,
     {},
     true,
     "'x' is not a whole number: the link leads to no file, so it is neither read nor written"},
    {ErrorCode::StoreTooLarge, {}, false, "the store would be larger than the fridge reads"},
    {ErrorCode::StoreUnreadable, {}, true, "the fridge could not read the store: 'x' is not a whole number"},
    {ErrorCode::StoreChanged, {"food 12"}, false, "food 12 would not read back as it was written"},
};

// Builds the error that a row describes. The arguments go in as code page 932 while the expected
// text is UTF-8, so the row with /home/たろう/Foods.kvk also checks that the way out converts them
// back.
Error made(const Words& row) {
    std::vector<std::string> args;
    for (const std::string& arg : row.args)
        args.push_back(kivak::text::toCp932(arg));
    if (!row.caused) return Error(row.code, args);
    return Error(row.code, args, Error(ErrorCode::NotAnInteger, {"x"}));
}

TEST(FailureWords, EveryCodeHasItsOwnTextInTheCommand) {
    // The array takes its size from its rows, so a code that raises kErrorCodeCount without a row
    // stops the test before the loop.
    ASSERT_EQ(std::size(kWords), kivak::kErrorCodeCount);
    std::set<std::string> commandTexts;
    for (size_t i = 0; i < std::size(kWords); ++i) {
        const Words& row = kWords[i];
        // With the count checked above, this proves that each code from 0 up has exactly one row:
        // CannotOpen, for one, must be code 11. It ends the test at the first misplaced row, since
        // the rows after it would most likely fail too.
        ASSERT_EQ(static_cast<size_t>(row.code), i) << "the rows follow the codes";
        const Error error = made(row);
        const std::string said = kivak::command::inEnglish(error);
        EXPECT_EQ(said, row.command) << i;
        // The comparison above would pass if a row's expected text were empty as well.
        EXPECT_FALSE(said.empty()) << i;
        // No two codes may fall back on one text: each says what went wrong.
        EXPECT_TRUE(commandTexts.insert(row.command).second) << row.command;
    }
}

TEST(FailureWords, AnArgumentIsNeverReadAsAPatternAndATerminalSeesNoControlCharacter) {
    // Used as a printf pattern, %s would ask for an argument that is not there. The byte 0x1b is
    // ESC, which with [2J clears a terminal; it must come out as the four visible characters \x1b.
    const Error error(ErrorCode::NotADate, {"%s\x1b[2J"});
    EXPECT_EQ(kivak::command::inEnglish(error), "'%s\\x1b[2J' is not a date");
}

struct Ending {
    const char* what;
    // Holds exceptions of unrelated types in one table and keeps the type of each for the rethrow.
    std::exception_ptr failure;
    // What the caller passes for an ordinary failure; the status after it is what must come back.
    int failedStatus;
    int status;
    const char* told;
};

// A plain failure, the core's errors and other standard exceptions end with the status passed in,
// so a Failure given 3 returns 3. Unreadable and CannotOpen turn a passed 1 into 3, and a usage
// error gives 2 even when 3 is passed.
TEST(FailureWords, TheCommandEndsWithTheStatusOfEachKindAndSaysItOnce) {
    const Ending endings[] = {
        {"a failure", std::make_exception_ptr(Failure("nothing was imported")), 1, 1, "nothing was imported"},
        {"a failure of expiring", std::make_exception_ptr(Failure("no")), 3, 3, "no"},
        {"unreadable", std::make_exception_ptr(kivak::command::Unreadable("no such folder: x")), 1, 3,
         "no such folder: x"},
        {"not openable", std::make_exception_ptr(kivak::command::CannotOpen("cannot read x: a FIFO")), 1, 3,
         "cannot read x: a FIFO"},
        {"usage", std::make_exception_ptr(kivak::command::UsageError("import needs a file", "import")), 1, 2,
         "import needs a file\nTry 'zumelto-foods import --help'."},
        {"usage without a command", std::make_exception_ptr(kivak::command::UsageError("a command is missing", "")), 3,
         2, "a command is missing\nTry 'zumelto-foods --help'."},
        {"bad data no reader named", std::make_exception_ptr(Failure("line 2: \x07", Failure::Kind::BadData)), 1, 1,
         "line 2: \\x07"},
        {"the core's", std::make_exception_ptr(Error(ErrorCode::FolderChanged, {"/f/"})), 1, 1,
         "the folder /f/ is no longer the one it was"},
        {"no memory", std::make_exception_ptr(std::bad_alloc()), 1, 1, "out of memory; nothing was written"},
        {"another", std::make_exception_ptr(std::length_error("too many foods")), 3, 3, "too many foods"},
    };
    for (const Ending& e : endings) {
        // Each capture must be ended by GetCapturedStderr before the next round, as googletest
        // allows one capture of stderr at a time.
        testing::internal::CaptureStderr();
        // No row expects -1, so a status that was never set cannot pass for a right one.
        int status = -1;
        try {
            std::rethrow_exception(e.failure);
        } catch (...) {
            // Only the status is handed over: the failure is the exception being handled, so this
            // call has to stay inside the catch block.
            status = kivak::command::reportFailure(e.failedStatus);
        }
        // Equality over all that was captured also fails when a message is printed twice or lacks
        // its prefix or line end.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("zumelto-foods: ") + e.told + "\n") << e.what;
        EXPECT_EQ(status, e.status) << e.what;
    }
}

} // namespace
