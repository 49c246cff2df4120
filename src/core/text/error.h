#pragma once
// The program's failures: one exception type whose message is shown to the user exactly as it stands.
#include <stdexcept>
#include <string>
#include <string_view>

namespace kivak {

// A failure the user sees. The message is code page 932 text, like every text of the core.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& cp932Message) : std::runtime_error(cp932Message) {}
};

// The silent kind: unwinds a handler without any report.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Abort"; }
};

// Builds a message from one of the program's UTF-8 patterns: the pattern is converted to code page 932
// and the first "%s" replaced by the (already code page 932) argument.
std::string message(std::string_view utf8Pattern, std::string_view cp932Argument = {});

// Throws Error(message(pattern, argument)) when the condition does not hold.
inline void enforce(bool condition, std::string_view utf8Pattern, std::string_view cp932Argument = {}) {
    if (!condition) throw Error(message(utf8Pattern, cp932Argument));
}

} // namespace kivak
