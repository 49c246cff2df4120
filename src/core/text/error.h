#pragma once
// The core's failures: one exception type carrying what failed as a code and its arguments, so that each front
// end says it in its own words: the fridge in its Japanese texts, the command in English.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/error_code.h"

namespace kivak {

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
