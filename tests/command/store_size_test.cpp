// What an import counts the store as before building it: each item exactly what it adds to the store, the whole
// never more than the store, so that nothing the fridge could read is refused for its size.
#include <gtest/gtest.h>

#include "core/formats/food_store.h"
#include "store_size.h"

namespace {

using kivak::Food;
using kivak::FridgeContents;
using kivak::Image;
using kivak::PaletteIcon;
using kivak::StoredExtras;

FridgeContents withPictures(size_t count, int side) {
    FridgeContents contents = FridgeContents::fromLayout();
    contents.icons32.width = contents.icons32.height = side;
    for (size_t i = 0; i < count; ++i)
        contents.icons32.images.push_back(
            Image{side, side, std::vector<uint32_t>(static_cast<size_t>(side * side), 0xFF000000u)});
    return contents;
}

TEST(StoreSize, EachItemAddsWhatItIsCountedAs) {
    Food plain{"milk", "2026/12/01", "-----", "", -1, -1, 3, {}};
    Food fewerTexts = plain;
    fewerTexts.textsHeld = 1; // its best-before text and memo are not in the store
    fewerTexts.memo = "not held";
    Food moreTexts = plain;
    moreTexts.stored = StoredExtras{2, 9, {"one", std::string(300, 'x')}}; // a text is kept to 255 bytes
    Food longName = plain;
    longName.name = std::string(255, 'n');
    const Food foods[] = {plain, fewerTexts, moreTexts, longName};
    for (FridgeContents base : {FridgeContents::fromLayout(), withPictures(5, 32)}) {
        // A list's block takes a few bytes of its own once it holds an item, which no item is counted with.
        base.foods.push_back(plain);
        base.palette.push_back(PaletteIcon{"fish", 0, -1, {}});
        const size_t before = kivak::writeFoodStore(base).size();
        for (const Food& food : foods) {
            FridgeContents more = base;
            more.foods.push_back(food);
            EXPECT_EQ(kivak::writeFoodStore(more).size() - before, kivak::storedSize(food)) << food.name;
        }
        for (const PaletteIcon& icon :
             {PaletteIcon{"fish", 0, -1, {}}, PaletteIcon{"egg", 1, 2, StoredExtras{0, 0, {"a"}}}}) {
            FridgeContents more = base;
            more.palette.push_back(icon);
            EXPECT_EQ(kivak::writeFoodStore(more).size() - before, kivak::storedSize(icon)) << icon.caption;
        }
    }
}

TEST(StoreSize, TheWholeIsNeverCountedAsMoreThanTheStore) {
    const size_t counts[] = {0, 1, 5, 6, 13};
    for (size_t count : counts)
        for (int side : {16, 32, 256}) {
            FridgeContents contents = withPictures(count, side);
            contents.foods.push_back(Food{"milk", "2026/12/01", "-----", "memo", 0, -1, 3, {}});
            const uint64_t least = kivak::command::leastStoreSize(contents);
            const size_t store = kivak::writeFoodStore(contents).size();
            EXPECT_LE(least, store) << count << " pictures of " << side;
            // Without pictures, only the few bytes a list's block takes once it holds an item are not counted: foods
            // that could only make a store over the cap are refused from the count, not once the store is built.
            if (count == 0) {
                EXPECT_LE(store - least, 32u) << side;
            }
        }
}

} // namespace
