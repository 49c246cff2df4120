#pragma once
// Foods with everything the store keeps of each, packed as they are read.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/formats/food_store.h"
#include "core/model/model.h"
#include "core/text/dates.h"

namespace kivak::command {

// Foods packed one after another with what the store keeps of each (its texts as the store holds them, or the
// dates still to be written as texts): an export's as it is read, or a store's own while foods are added among
// them. Millions of small foods take little more than their texts, where Food values would take several times the
// store. The foods are made one at a time as they are walked.
class PackedStoreFoods {
public:
    // A food, and what of it is still to be written once the store's date format is known: a date to write as its
    // text in place of the food's own (-1 for no best-before date), its status to work out as of today.
    void push_back(const Food& food, std::optional<DateValue> purchase, std::optional<DateValue> bestBefore,
                   bool statusToWorkOut);
    // A food with nothing still to be written.
    void push_back(const Food& food) { push_back(food, std::nullopt, std::nullopt, false); }
    size_t size() const { return count_; }
    // Whether any food has something still to be written.
    bool pending() const { return pending_; }
    // Every date text the foods hold as they stand, as a DateTextWalk gives them.
    bool eachDateText(const std::function<bool(const std::string&)>& each) const;
    // What is still to be written is written as `written` writes dates, as of its clock.
    void writeAs(const DateContext& written) { written_ = written; }
    // In the order they were given, each made as it is reached; must outlive the walk.
    void operator()(const FoodSink& visit) const;

private:
    template <class Each> bool forEach(Each&& each) const;
    void append(const std::string& record);

    std::vector<std::string> blocks_;
    std::string record_; // the one being packed, kept for its room
    size_t count_ = 0;
    bool pending_ = false;
    std::optional<DateContext> written_;
};

} // namespace kivak::command
