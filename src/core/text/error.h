#pragma once
// The core's failures: one exception type carrying what failed as a code and its arguments, so that each front
// end says it in its own words: the fridge in its Japanese texts, the command in English.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kivak {

// Every failure the core raises. The arguments each takes are named beside it; an argument is code page 932 text,
// like every text of the core (a path as the fridge shows it, converted from the file system's UTF-8). A code
// marked "wraps" carries the failure that caused it (Error::cause).
enum class ErrorCode : uint8_t {
    NotAnInteger,     // the text
    NotADate,         // the text
    StreamRead,       // bytes ran out, or a value of a stream broke its rules
    StreamWrite,      // a stream grew past what its counts hold, or a file's bytes were not all written
    BadStreamFormat,  // no component stream signature
    BadPropertyValue, // a property's value of the wrong kind or out of its range
    NoProperty,       // a property path that names nothing
    BadPropertyPath,  // a property path through something that is no object
    ImageListRead,    // an image-list stream that does not read
    ImageListWrite,   // images an image-list stream cannot hold
    InvalidIcon,      // an icon file or one of its images that does not read
    CannotOpen,       // the path; thrown as FileReadError, whose reason says why, by all but the page mapping
    CannotCreate,     // the path
    FolderChanged,    // the folder; thrown as FolderChangedError
    WhileReading,     // the property's owner and path ("FoodList.ListView1.Items.Data"); wraps what failed there
    NoFileThere,      // wraps the CannotOpen of a FIFO, a device or a folder at the file's name
    LinkToNothing,    // wraps the CannotOpen of a link of the user's that leads nowhere
    StoreTooLarge,    // thrown as StoreCheckError: the store's bytes over what the fridge reads
    StoreUnreadable,  // thrown as StoreCheckError; wraps why the fridge would not read the bytes
    StoreChanged,     // what would read back otherwise ("food 12"); thrown as StoreCheckError
};
// One past the last code, for tables that hold a text for each.
inline constexpr size_t kErrorCodeCount = static_cast<size_t>(ErrorCode::StoreChanged) + 1;

// A failure the user is told of. Each front end says it in its own words from code(), args() and cause(); what()
// is only for logs and test failures, never shown to a user: the code's name, its arguments and the cause's, as in
// "WhileReading(ListView1.Items.Data): StreamRead".
class Error : public std::runtime_error {
public:
    explicit Error(ErrorCode code, std::vector<std::string> args = {});
    // A failure told as caused by another.
    Error(ErrorCode code, std::vector<std::string> args, const Error& cause);

    ErrorCode code() const { return code_; }
    const std::vector<std::string>& args() const { return args_; }
    // The failure this one wraps, or null.
    const Error* cause() const { return cause_.get(); }

private:
    ErrorCode code_;
    std::vector<std::string> args_;
    // Shared, so that copying the exception (as throwing and exception_ptr do) cannot fail half way.
    std::shared_ptr<const Error> cause_;
};

// The code's own name ("NotADate"), the same in every language.
std::string_view errorCodeName(ErrorCode code);

// A front end's pattern with each "%s" in turn replaced by the next piece (a piece is never searched for "%s").
std::string filledPattern(std::string_view pattern, const std::vector<std::string_view>& pieces);

// The silent kind: unwinds a handler without any report.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Abort"; }
};

// Throws Error(code, args) when the condition does not hold.
inline void enforce(bool condition, ErrorCode code) {
    if (!condition) throw Error(code);
}

// Builds a text from one of the program's UTF-8 patterns: the pattern is converted to code page 932 and the first
// "%s" replaced by the (already code page 932) argument. For the notices the fridge and the command show as they
// are; a failure is an Error with its code.
std::string message(std::string_view utf8Pattern, std::string_view cp932Argument = {});

} // namespace kivak
