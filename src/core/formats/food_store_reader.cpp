#include "core/formats/food_store.h"
#include "core/text/error.h"

#include <algorithm>
#include <functional>
#include <span>

#include "core/formats/component_stream.h"
#include "core/formats/food_store_items.h"
#include "core/formats/imagelist_stream.h"
#include "core/model/foods.h"
#include "core/text/afterwards.h"
#include "core/text/text.h"

namespace kivak {

namespace {

constexpr ErrorCode kReadError = ErrorCode::StreamRead;
constexpr ErrorCode kBadValue = ErrorCode::BadPropertyValue;
constexpr ErrorCode kNoProperty = ErrorCode::NoProperty;
constexpr ErrorCode kBadPath = ErrorCode::BadPropertyPath;

using store_items::kNamedTexts;
using store_items::kRecordFixedSize;
using store_items::Record;

// What the stored texts beyond the named ones may hold in memory, per byte of their item block. A block as the
// program writes it gives each text at least 3 bytes (its length and its image index), which this always allows.
constexpr size_t kMaxHeldPerBlockByte = 11;
static_assert(3 * kMaxHeldPerBlockByte > sizeof(std::string));

// How many items are read between two advices that the bytes before them are applied.
constexpr size_t kItemsPerAdvice = 1 << 16;

enum class Kind { Integer, Boolean, Enumeration, Text, Reference, Object, Collection, Binary };

enum class Effect {
    None,
    ImageHeight,
    ImageWidth,
    DesignLeft,
    DesignTop,
    Bitmap,
    Left,
    Top,
    Width,
    Height,
    Columns,
    ItemsData,
    ColumnCaption,
    ColumnWidth,
};

// A published property as the reader resolves paths against it. Properties the store never carries are
// known all the same, so that a store written with them reads; their values are checked and change nothing.
struct Property {
    std::string_view name;
    Kind kind;
    Effect effect = Effect::None;
    std::span<const std::string_view> values = {}; // enumeration value names
    std::span<const Property> nested = {};         // properties of the object the property holds
};

constexpr std::string_view kAlignValues[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
constexpr std::string_view kSortTypeValues[] = {"stNone", "stData", "stText", "stBoth"};
constexpr std::string_view kViewStyleValues[] = {"vsIcon", "vsSmallIcon", "vsList", "vsReport"};
constexpr std::string_view kDragModeValues[] = {"dmManual", "dmAutomatic"};
constexpr std::string_view kArrangementValues[] = {"iaTop", "iaLeft"};
constexpr std::string_view kAlignmentValues[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr std::string_view kDrawingStyleValues[] = {"dsFocus", "dsNormal", "dsSelected", "dsTransparent"};
constexpr std::string_view kImageTypeValues[] = {"itImage", "itMask"};

constexpr Property kImageListProperties[] = {
    {"AllocBy", Kind::Integer},
    {"Bitmap", Kind::Binary, Effect::Bitmap},
    {"DrawingStyle", Kind::Enumeration, Effect::None, kDrawingStyleValues},
    {"Height", Kind::Integer, Effect::ImageHeight},
    {"ImageType", Kind::Enumeration, Effect::None, kImageTypeValues},
    {"Left", Kind::Integer, Effect::DesignLeft},
    {"Masked", Kind::Boolean},
    {"ShareImages", Kind::Boolean},
    {"Tag", Kind::Integer},
    {"Top", Kind::Integer, Effect::DesignTop},
    {"Width", Kind::Integer, Effect::ImageWidth},
};

constexpr Property kIconOptionsProperties[] = {
    {"Arrangement", Kind::Enumeration, Effect::None, kArrangementValues},
    {"AutoArrange", Kind::Boolean},
    {"WrapText", Kind::Boolean},
};

constexpr Property kItemsProperties[] = {
    {"Data", Kind::Binary, Effect::ItemsData},
};

constexpr Property kListViewProperties[] = {
    {"Align", Kind::Enumeration, Effect::None, kAlignValues},
    {"Checkboxes", Kind::Boolean},
    {"ColumnClick", Kind::Boolean},
    {"Columns", Kind::Collection, Effect::Columns},
    {"DragMode", Kind::Enumeration, Effect::None, kDragModeValues},
    {"Enabled", Kind::Boolean},
    {"GridLines", Kind::Boolean},
    {"Height", Kind::Integer, Effect::Height},
    {"HelpContext", Kind::Integer},
    {"HideSelection", Kind::Boolean},
    {"Hint", Kind::Text},
    {"HotTrack", Kind::Boolean},
    {"IconOptions", Kind::Object, Effect::None, {}, kIconOptionsProperties},
    {"Items", Kind::Object, Effect::None, {}, kItemsProperties},
    {"LargeImages", Kind::Reference},
    {"Left", Kind::Integer, Effect::Left},
    {"MultiSelect", Kind::Boolean},
    {"ParentColor", Kind::Boolean},
    {"ParentFont", Kind::Boolean},
    {"ParentShowHint", Kind::Boolean},
    {"ReadOnly", Kind::Boolean},
    {"RowSelect", Kind::Boolean},
    {"ShowColumnHeaders", Kind::Boolean},
    {"ShowHint", Kind::Boolean},
    {"SmallImages", Kind::Reference},
    {"SortType", Kind::Enumeration, Effect::None, kSortTypeValues},
    {"StateImages", Kind::Reference},
    {"TabOrder", Kind::Integer},
    {"TabStop", Kind::Boolean},
    {"Tag", Kind::Integer},
    {"Top", Kind::Integer, Effect::Top},
    {"ViewStyle", Kind::Enumeration, Effect::None, kViewStyleValues},
    {"Visible", Kind::Boolean},
    {"Width", Kind::Integer, Effect::Width},
};

constexpr Property kListColumnProperties[] = {
    {"Alignment", Kind::Enumeration, Effect::None, kAlignmentValues},
    {"AutoSize", Kind::Boolean},
    {"Caption", Kind::Text, Effect::ColumnCaption},
    {"ImageIndex", Kind::Integer},
    {"MaxWidth", Kind::Integer},
    {"MinWidth", Kind::Integer},
    {"Tag", Kind::Integer},
    {"Width", Kind::Integer, Effect::ColumnWidth},
};

// Property and enumeration names are matched as the framework matches identifiers: ASCII case ignored.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

const Property& resolve(std::span<const Property> properties, std::string_view path) {
    for (;;) {
        size_t dot = path.find('.');
        std::string_view name = path.substr(0, dot);
        auto found = std::find_if(properties.begin(), properties.end(),
                                  [name](const Property& p) { return sameName(p.name, name); });
        enforce(found != properties.end(), kNoProperty);
        if (dot == std::string_view::npos) return *found;
        enforce(found->kind == Kind::Object, kBadPath);
        properties = found->nested;
        path = path.substr(dot + 1);
    }
}

// The image lists' stored sizes are icon sizes; anything else is no image list this program can show, and
// the size would later decide how much memory each added icon takes.
constexpr int64_t kMaxImageSize = 256;

// The food list has four columns and the palette none; a list header is laid out column by column, so a store
// with thousands of them would only make the food list slow to open.
constexpr size_t kMaxColumns = 256;

// What one image is read into. The component keeps its own name whatever name the image stores.
struct Target {
    std::string_view name;
    std::span<const Property> properties;
    ImageList* images = nullptr;
    ListGeometry* view = nullptr;
    std::vector<Food>* foods = nullptr; // the food list keeps its items sorted
    std::vector<PaletteIcon>* palette = nullptr;
};

class StoreReader {
public:
    // `sortedItemsRestored` is set once items are restored into the food list, which keeps them sorted;
    // `advice` hears after each entry how many bytes from the start are read and applied.
    // With `eachFood`, the food list's items go to it as they are read, and none is kept.
    StoreReader(ComponentReader& in, bool& sortedItemsRestored, const StoreReadAdvice& advice,
                const FoodSink* eachFood = nullptr)
        : in_(in), sortedItemsRestored_(sortedItemsRestored), advice_(advice), eachFood_(eachFood) {}

    // An image read before: only passed over.
    void skipComponent() {
        in_.readSignature();
        in_.skipComponent();
    }

    void readComponent(const Target& target) {
        in_.readSignature();
        in_.skipPrefix();
        in_.readShortString(); // class name: compared with nothing
        in_.readShortString(); // object name: the component keeps its own
        readEntries(
            target.name,
            [&](const Property& p) {
                apply(target, p);
                if (advice_.applied) advice_.applied(in_.cursor().position());
            },
            target.properties);
        // Components with children are never stored; any found are passed over.
        while (!in_.endOfList())
            in_.skipComponent();
    }

private:
    template <class Apply>
    void readEntries(std::string_view owner, Apply&& apply, std::span<const Property> properties) {
        while (!in_.endOfList()) {
            std::string_view path = in_.readShortString();
            try {
                apply(resolve(properties, path));
            } catch (const Error& e) {
                throw Error(ErrorCode::WhileReading, {std::string(owner).append(".").append(path)}, e);
            }
        }
    }

    int32_t readInteger() {
        StreamValue v = in_.readValue();
        enforce(v.isInteger(), kBadValue);
        return static_cast<int32_t>(v.integer);
    }

    // Checks the value against its property's kind and returns it; collections are read by their applier.
    StreamValue readChecked(const Property& p) {
        enforce(p.kind != Kind::Object && p.kind != Kind::Collection, kBadValue);
        StreamValue v = in_.readValue();
        bool fits = false;
        switch (p.kind) {
        case Kind::Integer:
            fits = v.isInteger();
            break;
        case Kind::Boolean:
            fits = v.tag == ValueTag::False || v.tag == ValueTag::True;
            break;
        // Other writers of the format store texts as wide or UTF-8 values; they are read when code page 932
        // holds them, though this program itself only ever writes tags 6 and 12.
        case Kind::Text:
            fits = v.isAnyText();
            if (fits && !v.isText()) textInCp932(v);
            break;
        case Kind::Binary:
            fits = v.tag == ValueTag::Binary;
            break;
        case Kind::Enumeration:
            fits = v.tag == ValueTag::Ident &&
                   std::any_of(p.values.begin(), p.values.end(), [&v](auto n) { return sameName(n, v.bytes); });
            break;
        // The list views draw with the image lists of the window's layout; a stored reference names the
        // same ones, and one naming anything else must not unhook the icons, so it is checked, not applied.
        case Kind::Reference:
            fits = v.tag == ValueTag::Ident || v.tag == ValueTag::Nil;
            break;
        case Kind::Object:
        case Kind::Collection:
            break;
        }
        enforce(fits, kBadValue);
        return v;
    }

    void apply(const Target& t, const Property& p) {
        if (p.kind == Kind::Collection) return readColumns(*t.view);
        StreamValue v = readChecked(p);
        auto integer = static_cast<int32_t>(v.integer);
        switch (p.effect) {
        case Effect::ImageHeight:
        case Effect::ImageWidth: {
            enforce(v.integer >= 1 && v.integer <= kMaxImageSize, kBadValue);
            int32_t& size = p.effect == Effect::ImageHeight ? t.images->height : t.images->width;
            if (size != integer) t.images->images.clear();
            size = integer;
            break;
        }
        // A position of two 16-bit halves: each keeps its low 16 bits.
        case Effect::DesignLeft:
            t.images->designLeft = static_cast<uint16_t>(integer);
            break;
        case Effect::DesignTop:
            t.images->designTop = static_cast<uint16_t>(integer);
            break;
        case Effect::Bitmap:
            readImageListStream(v.bytes, *t.images);
            break;
        case Effect::Left:
            t.view->left = integer;
            break;
        case Effect::Top:
            t.view->top = integer;
            break;
        case Effect::Width:
            t.view->width = integer;
            break;
        case Effect::Height:
            t.view->height = integer;
            break;
        case Effect::ItemsData:
            if (t.foods && eachFood_) {
                restoreItems<Food>(v.bytes, [this](Food&& food) { (*eachFood_)(std::move(food)); });
            } else if (t.foods) {
                sortedItemsRestored_ = true;
                restoreItems(v.bytes, *t.foods);
            } else if (t.palette) {
                restoreItems(v.bytes, *t.palette);
            }
            break;
        case Effect::ColumnCaption:
        case Effect::ColumnWidth:
        case Effect::Columns:
        case Effect::None:
            break;
        }
    }

    // Columns beyond kMaxColumns are read and checked like the others, then dropped: refusing them would stop
    // loading before the foods that follow, and the next save would then lose those foods.
    void readColumns(ListGeometry& view) {
        enforce(in_.readTag() == ValueTag::Collection, kBadValue);
        bool replaced = false;
        ListColumn dropped;
        while (!in_.endOfList()) {
            if (!replaced) view.columns.clear();
            replaced = true;
            if (in_.peekTag() != ValueTag::List) readInteger(); // the item's index, not used
            enforce(in_.readTag() == ValueTag::List, kBadValue);
            ListColumn& column = view.columns.size() < kMaxColumns ? view.columns.emplace_back() : dropped;
            readEntries(
                "TListColumn", [&](const Property& p) { applyToColumn(column, p); }, kListColumnProperties);
        }
    }

    void applyToColumn(ListColumn& column, const Property& p) {
        StreamValue v = readChecked(p);
        if (p.effect == Effect::ColumnCaption) column.caption = textInCp932(v);
        if (p.effect == Effect::ColumnWidth) column.width = static_cast<int32_t>(v.integer);
    }

    // The list view's items go first; then each record is appended as it is read, so a block that turns out
    // malformed leaves the items before the fault.
    template <class Item> void restoreItems(std::string_view block, std::vector<Item>& items) {
        items.clear();
        restoreItems<Item>(
            block, [&items](Item&& item) { items.push_back(std::move(item)); },
            [&](size_t count) {
                items.reserve(count);
                if (advice_.largeBlock) advice_.largeBlock(items.data(), items.capacity() * sizeof(Item));
            });
    }

    // Each item as it is read goes to `take`; `counted` hears how many the block holds before the first.
    template <class Item, class Take, class Counted = void (*)(size_t)>
    void restoreItems(
        std::string_view block, Take&& take, Counted&& counted = [](size_t) {}) {
        // The block is the value just read: it ends where the cursor stands.
        const size_t blockAt = in_.cursor().position() - block.size();
        ByteCursor outer(block, kReadError);
        int32_t size = outer.read<int32_t>();
        outer.require(size >= 4 && static_cast<size_t>(size) <= block.size());
        ByteCursor in(block.substr(4, static_cast<size_t>(size) - 4), kReadError);
        size_t count = in.count(in.read<int32_t>(), kRecordFixedSize);
        counted(count);
        // A stored text beyond the named ones takes a string of its own, though it may be a single byte of the
        // block; their number is bounded so that such texts take no more memory than a small multiple of it.
        const size_t maxMoreTexts = kMaxHeldPerBlockByte * block.size() / sizeof(std::string);
        size_t moreTexts = 0;
        for (size_t i = 0; i < count; ++i) {
            Item item;
            Record<Item>::image(item) = in.read<int32_t>();
            Record<Item>::state(item) = in.read<int32_t>();
            Record<Item>::setHeldTexts(item, 0);
            const auto overlay = in.read<int32_t>();
            int32_t texts = in.read<int32_t>();
            const auto data = in.read<uint32_t>();
            if (overlay != StoredExtras{}.overlay) item.stored.edit().overlay = overlay;
            if (data != StoredExtras{}.data) item.stored.edit().data = data;
            Record<Item>::caption(item) = in.shortString();
            const size_t textCount = in.count(texts);
            const size_t itemMoreTexts = textCount - std::min(textCount, kNamedTexts<Item>);
            moreTexts += itemMoreTexts;
            in.require(moreTexts <= maxMoreTexts);
            if (itemMoreTexts > 0) item.stored.edit().moreTexts.reserve(itemMoreTexts);
            const auto named = Record<Item>::namedTexts(item);
            for (size_t t = 0; t < textCount; ++t) {
                if (t < named.size()) {
                    *named[t] = in.shortString();
                    Record<Item>::setHeldTexts(item, t + 1);
                } else {
                    item.stored.edit().moreTexts.emplace_back(in.shortString());
                }
            }
            take(std::move(item));
            // The records read are not read again: a block of millions of small items is given back as the
            // items are built, not held whole beside them.
            if (advice_.applied && i % kItemsPerAdvice == kItemsPerAdvice - 1)
                advice_.applied(blockAt + 4 + in.position());
        }
        // What follows are the sub-texts' image indexes; this program shows none.
    }

    ComponentReader& in_;
    bool& sortedItemsRestored_;
    const StoreReadAdvice& advice_;
    const FoodSink* eachFood_;
};

} // namespace

namespace {

// The four images, read into `contents`; see StoreReader for the two others.
void readImages(std::string_view bytes, FridgeContents& contents, bool& sortedItemsRestored,
                const StoreReadAdvice& advice, const FoodSink* eachFood = nullptr, bool foodsOnly = false) {
    ByteCursor cursor(bytes, kReadError);
    ComponentReader in(cursor);
    StoreReader reader(in, sortedItemsRestored, advice, eachFood);
    if (foodsOnly) {
        reader.skipComponent();
        reader.skipComponent();
        ListGeometry layout;
        reader.readComponent({"ListView1", kListViewProperties, nullptr, &layout, &contents.foods, nullptr});
        return;
    }
    reader.readComponent({"ImageList2", kImageListProperties, &contents.icons32});
    reader.readComponent({"ImageList3", kImageListProperties, &contents.icons16});
    reader.readComponent({"ListView1", kListViewProperties, nullptr, &contents.layout.foods, &contents.foods, nullptr});
    reader.readComponent(
        {"ListView2", kListViewProperties, nullptr, &contents.layout.palette, nullptr, &contents.palette});
}

// The food list keeps itself sorted by its sort column whenever items are restored into it, also when loading
// stops part-way; sorting once at the end gives the same order at a fraction of the cost. Any other sort column
// compares every pair equal, which leaves the stored order. `read` gets the flag to set once items are restored.
template <class Read> void readThenSort(Read&& read, FridgeContents& contents) {
    bool sortedItemsRestored = false;
    auto sortRestoredFoods = [&] {
        if (sortedItemsRestored) foods::sortByColumn(contents.foods, contents.sortColumn);
    };
    runThenAlways([&] { read(sortedItemsRestored); }, sortRestoredFoods);
}

} // namespace

void readFoodStore(std::string_view bytes, FridgeContents& contents) {
    readThenSort(
        [&](bool& sortedItemsRestored) { readImages(bytes, contents, sortedItemsRestored, StoreReadAdvice{}); },
        contents);
}

void readFoodStore(std::string_view bytes, FridgeContents& contents, const FoodSink& eachFood) {
    bool sortedItemsRestored = false;
    readImages(bytes, contents, sortedItemsRestored, StoreReadAdvice{}, &eachFood);
}

void readStoredFoods(std::string_view bytes, const FoodSink& eachFood) {
    bool sortedItemsRestored = false;
    FridgeContents none;
    readImages(bytes, none, sortedItemsRestored, StoreReadAdvice{}, &eachFood, true);
}

void readFoodStoreFrom(const std::function<void(const ReadStoreBytes&)>& withBytes, FridgeContents& contents) {
    readThenSort(
        [&](bool& sortedItemsRestored) {
            withBytes([&](std::string_view bytes, const StoreReadAdvice& advice) {
                readImages(bytes, contents, sortedItemsRestored, advice);
            });
        },
        contents);
}

} // namespace kivak
