#pragma once
// The fridge's contents as the core keeps them: the foods, the icon palette with its two icon lists, and the
// layout of the food list window's two lists. The ui shows these; the food store reads and writes them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text/small_text.h"

namespace kivak {

// A food's status, which picks its ball: none, fresh (cyan), near (yellow), expired (red). A stored food may
// carry any other number, which shows no ball and gives no notice.
namespace status {
inline constexpr int32_t None = -1;
inline constexpr int32_t Fresh = 0;
inline constexpr int32_t Near = 1;
inline constexpr int32_t Expired = 2;
} // namespace status

// What a stored list item carries beyond what the program works with. It is kept as it was read, so that a
// store loaded and saved again is the same to the byte.
struct StoredExtras {
    int32_t overlay = -1;
    uint32_t data = 0;
    std::vector<std::string> moreTexts; // stored texts after the ones the program names
    bool operator==(const StoredExtras&) const = default;
};

// An item's StoredExtras, held apart and only when they differ from none: nearly every item carries none, and
// a pointer in each of 100,000 foods costs a quarter of the extras themselves. Copies are deep.
class KeptExtras {
public:
    KeptExtras() = default;
    KeptExtras(StoredExtras extras) { // implicit, as a food or an icon is written out in full
        if (!(extras == none())) extras_ = std::make_unique<StoredExtras>(std::move(extras));
    }
    KeptExtras(const KeptExtras& other) : extras_(copyOf(other.extras_)) {}
    KeptExtras& operator=(const KeptExtras& other) {
        if (this != &other) extras_ = copyOf(other.extras_);
        return *this;
    }
    KeptExtras(KeptExtras&&) noexcept = default;
    KeptExtras& operator=(KeptExtras&&) noexcept = default;

    const StoredExtras& operator*() const { return extras_ ? *extras_ : none(); }
    const StoredExtras* operator->() const { return &**this; }
    StoredExtras& edit() {
        if (!extras_) extras_ = std::make_unique<StoredExtras>();
        return *extras_;
    }
    bool operator==(const KeptExtras& other) const { return **this == *other; }

private:
    static const StoredExtras& none() {
        static const StoredExtras nothing;
        return nothing;
    }
    static std::unique_ptr<StoredExtras> copyOf(const std::unique_ptr<StoredExtras>& extras) {
        return extras ? std::make_unique<StoredExtras>(*extras) : nullptr;
    }
    std::unique_ptr<StoredExtras> extras_;
};

// Held by the million: a store of one-letter foods takes about 45 bytes a food, so the food itself stays small.
struct Food {
    SmallText name;
    SmallText purchaseText;   // a short date text
    SmallText bestBeforeText; // a short date text, or "-----" for none
    SmallText memo;
    int32_t icon = -1; // index into both icon lists; -1 for none
    int32_t status = status::None;
    // How many of the three texts above a stored food really had (a store may hold fewer); a missing one
    // reads as empty. Giving the food a best-before date completes them.
    int32_t textsHeld = 3;
    KeptExtras stored;
    bool operator==(const Food&) const = default;
};
static_assert(sizeof(Food) <= 72);

struct PaletteIcon {
    std::string caption;
    int32_t icon = -1;        // its index into both icon lists, which is its position in the palette
    int32_t storedState = -1; // carried by the store, never shown
    KeptExtras stored;        // any stored texts are all in moreTexts
    bool operator==(const PaletteIcon&) const = default;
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

struct ListColumn {
    std::string caption;
    int32_t width = 50;
    bool operator==(const ListColumn&) const = default;
};

// Where a list stands in the food list window, in pixels, and its columns.
struct ListGeometry {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<ListColumn> columns;
    bool operator==(const ListGeometry&) const = default;
};

struct ListLayout {
    ListGeometry foods;   // the report list: name, purchase date, best-before date, memo
    ListGeometry palette; // the icon palette, which shows no columns but keeps any the store gives it
    bool operator==(const ListLayout&) const = default;
};

// Everything the food store carries, starting from the window layout's values.
struct FridgeContents {
    ImageList icons32; // the palette's icons
    ImageList icons16; // the same icons at the same indexes, for the food list
    std::vector<Food> foods;
    std::vector<PaletteIcon> palette;
    ListLayout layout;
    int sortColumn = 0; // the column the food list is kept sorted by; -1 after a palette drop
    bool operator==(const FridgeContents&) const = default;

    // The contents the food list window's layout gives before anything is loaded.
    static FridgeContents fromLayout();
};

} // namespace kivak
