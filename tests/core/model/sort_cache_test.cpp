#include "core/model/sort_cache.h"

#include <gtest/gtest.h>
#include <random>

#include "core/model/foods.h"
#include "core/text/text.h"

using namespace kivak;
using namespace kivak::foods;

namespace {

Food food(std::string name, std::string purchase, std::string memo, int icon) {
    return {std::move(name), std::move(purchase), "-----", std::move(memo), icon, -1, 3, {}};
}

std::string pick(std::mt19937& random, const std::vector<std::string>& from) {
    return from[random() % from.size()];
}

} // namespace

// Header clicks by any column between changes to the list made elsewhere (texts changed, foods added, removed or
// reordered): the kept keys must give the very order, and the same old positions, as sorting afresh.
TEST(SortCache, SortsAsAFreshSortDoesWhateverChangedBetweenClicks) {
    const std::vector<std::string> names = {text::toCp932("りんご"),
                                            text::toCp932("リンゴ"),
                                            text::toCp932("ﾘﾝｺﾞ"),
                                            "apple",
                                            "Apple",
                                            "co-op",
                                            "coop",
                                            text::toCp932("牛乳"),
                                            "",
                                            "egg"};
    const std::vector<std::string> dates = {"10/1/2002", "9/30/2002", "1/5/2003", "2002/10/01"};
    const std::vector<std::string> memos = {"", "b", "a", text::toCp932("ﾒﾓ"), "B"};
    std::mt19937 random(11);
    std::vector<Food> foods;
    for (int i = 0; i < 300; ++i)
        foods.push_back(food(pick(random, names), pick(random, dates), pick(random, memos), i));
    SortCache cache;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        switch (random() % 8) {
        case 0: // a food's texts edited
            foods[random() % foods.size()].name = pick(random, names) + std::to_string(random() % 3);
            foods[random() % foods.size()].memo = pick(random, memos);
            break;
        case 1: // foods added at the end
            foods.push_back(food(pick(random, names), pick(random, dates), pick(random, memos), 1000 + step));
            break;
        case 2: // a food deleted
            foods.erase(foods.begin() + static_cast<std::ptrdiff_t>(random() % foods.size()));
            break;
        case 3: // two foods swapped, as a sort elsewhere might leave them
            std::swap(foods[random() % foods.size()], foods[random() % foods.size()]);
            break;
        default: {
            const int column = static_cast<int>(random() % 5); // 4: no column
            std::vector<Food> expected = foods;
            const std::vector<size_t> expectedPositions = sortByColumn(expected, column);
            const std::vector<size_t> positions = cache.sort(foods, column);
            ASSERT_EQ(foods, expected) << "column " << column;
            // Both tell the views where each food was; an unmoved list may say so either way.
            if (!positions.empty() || !expectedPositions.empty()) {
                std::vector<size_t> identity(foods.size());
                for (size_t i = 0; i < identity.size(); ++i)
                    identity[i] = i;
                EXPECT_EQ(positions.empty() ? identity : positions,
                          expectedPositions.empty() ? identity : expectedPositions);
            }
        }
        }
    }
}
