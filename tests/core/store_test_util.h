#pragma once
// Small helpers shared by the tests of the food store and its formats.
#include <functional>
#include <initializer_list>
#include <string>

#include "core/formats/byte_cursor.h"
#include "core/formats/component_stream.h"
#include "core/formats/imagelist_stream.h"
#include "core/text/error.h"
#include "core/text/text.h"

namespace kivak::testing_util {

// Bytes written as numbers, for fixtures laid out field by field.
inline std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list)
        out.push_back(static_cast<char>(b));
    return out;
}

// Little-endian fields one after another, each of its own width.
template <class... T> std::string le(T... values) {
    std::string out;
    (appendLittleEndian(out, values), ...);
    return out;
}

// What the action throws, as the core describes it in UTF-8 (its code, arguments and cause: no front end's words),
// or "(no error)".
inline std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return text::fromCp932(e.what());
    }
    return "(no error)";
}

// A binary value given whole, as a fixture has it; the program builds its own in place.
inline void binary(ComponentWriter& w, std::string_view path, std::string_view value) {
    const size_t begun = w.beginBinary(path);
    w.bytes().append(value);
    w.endBinary(begun);
}

// An image list's stream on its own, as a fixture wants it; the program appends it to the store in place.
inline std::string imageListStream(const ImageList& list) {
    std::string out;
    appendImageListStream(out, list);
    return out;
}

} // namespace kivak::testing_util
