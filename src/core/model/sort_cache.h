#pragma once
// The sort keys of a food list's columns, kept beside the list between header clicks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/model.h"

namespace kivak::foods {

// Sorts as sortByColumn does, with each food's key made once and kept, beside the text it was made from, until
// that text changes: a second click on a header with the list unchanged costs a look at each text and a counting
// sort. The keys follow their foods through every sort by any column; foods added, removed or changed elsewhere
// only cost their keys again (a text that is not the one a key was made from gets a new key).
class SortCache {
public:
    // Returns, for each new position, the food's position before; empty when nothing moved.
    std::vector<size_t> sort(std::vector<Food>& foods, int column);

private:
    struct Entry {
        uint32_t begin = 0, textSize = 0, keySize = 0;
        uint32_t rank = 0; // the key's place among the column's distinct keys, as the last ranking found them
        bool valid = false;
    };
    struct Column {
        std::vector<Entry> entries;
        std::string bytes; // each entry's text, then its key
        size_t liveBytes = 0;
        bool ranked = false; // every entry's rank comes from one ranking
    };

    static std::string_view textOf(const Column& c, const Entry& e) { return {c.bytes.data() + e.begin, e.textSize}; }
    static std::string_view keyOf(const Column& c, const Entry& e) {
        return {c.bytes.data() + e.begin + e.textSize, e.keySize};
    }
    void refresh(Column& c, const std::vector<Food>& foods, int column);
    static std::vector<size_t> rank(Column& c);
    static std::vector<size_t> byRank(const Column& c);

    std::array<Column, 4> columns_;
};

} // namespace kivak::foods
