#pragma once
// The food list window's data as the core keeps it: the items of both list views, the columns of the food
// list and the two icon image lists. The ui shows these; the food store reads and writes them.
#include <cstdint>
#include <string>
#include <vector>

namespace kivak {

// One item of a list view. For a food: caption = name, subItems = purchase text, best-before text or
// "-----", memo; imageIndex = icon (-1 none); stateIndex = status (-1 none, 0 fresh, 1 near, 2 expired).
// For a palette icon: caption = icon name, imageIndex = its position in the palette, no sub-texts.
struct ListItem {
    std::string caption;
    std::vector<std::string> subItems;
    int32_t imageIndex = -1;
    int32_t stateIndex = -1;
    int32_t overlayIndex = -1;
    uint32_t data = 0;
    bool operator==(const ListItem&) const = default;
};

struct ListColumn {
    std::string caption;
    int32_t width = 50;
    bool operator==(const ListColumn&) const = default;
};

// Non-premultiplied 0xAARRGGBB pixels, rows top-down. Alpha 0 is a transparent pixel (mask bit 1).
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Image&) const = default;
};

struct ImageList {
    int32_t width = 16;
    int32_t height = 16;
    std::vector<Image> images;
    // Where the window layout records the list; no effect at run time, but kept across a load and save.
    uint16_t designLeft = 0;
    uint16_t designTop = 0;
    bool operator==(const ImageList&) const = default;
};

struct ListViewState {
    std::string name;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<ListColumn> columns;
    std::vector<ListItem> items;
    bool operator==(const ListViewState&) const = default;
};

// Everything the food store carries, starting from the window layout's values.
struct FoodListState {
    ImageList imageList2;    // 32x32 palette icons
    ImageList imageList3;    // 16x16 copies of the same icons, same indexes
    ListViewState listView1; // foods
    ListViewState listView2; // icon palette
    int sortColumn = 0;      // column the food list is kept sorted by; -1 after a palette drop
    bool operator==(const FoodListState&) const = default;

    // The state the food list window's layout gives before anything is loaded.
    static FoodListState fromLayout();
};

} // namespace kivak
