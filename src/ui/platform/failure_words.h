#pragma once
// The fridge's words for the core's failures.
#include <string>

namespace kivak {
class Error;
}

namespace kivak::ui {

// The fridge's text of a failure, code page 932: its code's pattern with the arguments, then the cause's text, in
// place of each "%s" in turn.
std::string fridgeText(const Error& failure);

} // namespace kivak::ui
