#include "core/food_store.h"

#include <algorithm>
#include <span>

#include "core/component_stream.h"
#include "core/files.h"
#include "core/foods.h"
#include "core/imagelist_stream.h"
#include "core/paths.h"
#include "core/text.h"

namespace kivak {

namespace {

constexpr const char* kReadError = "ストリームからの読み込みエラー";
constexpr const char* kBadValue = "不正なプロパティの値です";
constexpr const char* kNoProperty = "プロパティが存在しません";
constexpr const char* kBadPath = "不正なプロパティのパスです";

// The image lists the list views draw with, as the window's layout names them.
constexpr std::string_view kFoodListSmallImages = "FoodList.ImageList3";
constexpr std::string_view kFoodListStateImages = "FoodList.ImageList1";
constexpr std::string_view kPaletteLargeImages = "FoodList.ImageList2";

// An image list's size when the layout leaves it at its default.
constexpr int32_t kDefaultImageSize = 16;

// ---- writing ----

// Item record: five 4-byte fields and the caption's length byte; each sub-text adds its length byte and,
// after the records, its 2-byte image index.
constexpr size_t kRecordFixedSize = 21;
constexpr size_t kSubTextFixedSize = 3;

size_t itemBlockSize(const std::vector<ListItem>& items) {
    size_t size = 8;
    for (const ListItem& item : items) {
        size += kRecordFixedSize + cutToShortString(item.caption).size();
        for (const std::string& sub : item.subItems)
            size += kSubTextFixedSize + cutToShortString(sub).size();
    }
    return size;
}

void appendItemBlock(std::string& out, const std::vector<ListItem>& items) {
    const size_t size = itemBlockSize(items);
    enforce(size <= INT32_MAX && items.size() <= INT32_MAX, "ストリームへの書き込みエラー");
    out.reserve(out.size() + size);
    auto shortString = [&out](std::string_view s) {
        s = cutToShortString(s);
        out.push_back(static_cast<char>(s.size()));
        out.append(s);
    };
    appendLittleEndian(out, static_cast<int32_t>(size));
    appendLittleEndian(out, static_cast<int32_t>(items.size()));
    for (const ListItem& item : items) {
        appendLittleEndian(out, item.imageIndex);
        appendLittleEndian(out, item.stateIndex);
        appendLittleEndian(out, item.overlayIndex);
        appendLittleEndian(out, static_cast<int32_t>(item.subItems.size()));
        appendLittleEndian(out, item.data);
        shortString(item.caption);
        for (const std::string& sub : item.subItems)
            shortString(sub);
    }
    for (const ListItem& item : items)
        out.append(2 * item.subItems.size(), '\xFF');
}

// About the length of an image-list stream: the images plus up to two rows of spare cells. Only a hint for
// reserving, so an odd size is counted as an icon size rather than trusted.
size_t imageListStreamEstimate(const ImageList& list) {
    if (list.images.empty()) return 0;
    auto side = [](int32_t size) { return static_cast<size_t>(std::clamp(size, 0, 256)); };
    size_t cell = side(list.width) * side(list.height);
    return 256 + (list.images.size() + 8) * (cell * 4 + cell / 8 + 4 * side(list.height));
}

void writeImageList(ComponentWriter& w, std::string_view name, const ImageList& list, bool sizeIsStored) {
    w.beginComponent("TImageList", name);
    if (sizeIsStored || list.height != kDefaultImageSize) w.integer("Height", list.height);
    if (sizeIsStored || list.width != kDefaultImageSize) w.integer("Width", list.width);
    if (list.designLeft != 0) w.integer("Left", list.designLeft);
    if (list.designTop != 0) w.integer("Top", list.designTop);
    if (!list.images.empty()) {
        size_t begun = w.beginBinary("Bitmap");
        appendImageListStream(w.bytes(), list);
        w.endBinary(begun);
    }
    w.endComponent();
}

void writeBounds(ComponentWriter& w, const ListViewState& view) {
    w.integer("Left", view.left);
    w.integer("Top", view.top);
    w.integer("Width", view.width);
    w.integer("Height", view.height);
}

void writeColumns(ComponentWriter& w, const std::vector<ListColumn>& columns) {
    w.beginCollection("Columns");
    for (const ListColumn& column : columns) {
        w.beginItem();
        if (!column.caption.empty()) w.text("Caption", column.caption);
        if (column.width != 50) w.integer("Width", column.width);
        w.endItem();
    }
    w.endCollection();
}

void writeItems(ComponentWriter& w, const std::vector<ListItem>& items) {
    if (items.empty()) return;
    size_t begun = w.beginBinary("Items.Data");
    appendItemBlock(w.bytes(), items);
    w.endBinary(begun);
}

void writeFoodList(ComponentWriter& w, const ListViewState& view) {
    w.beginComponent("TListView", "ListView1");
    writeBounds(w, view);
    w.identifier("Align", "alLeft");
    writeColumns(w, view.columns);
    w.boolean("HideSelection", false);
    w.boolean("IconOptions.AutoArrange", true);
    writeItems(w, view.items);
    w.boolean("MultiSelect", true);
    w.boolean("RowSelect", true);
    w.identifier("SmallImages", kFoodListSmallImages);
    w.identifier("SortType", "stData");
    w.identifier("StateImages", kFoodListStateImages);
    w.integer("TabOrder", 0);
    w.identifier("ViewStyle", "vsReport");
    w.endComponent();
}

void writePalette(ComponentWriter& w, const ListViewState& view) {
    w.beginComponent("TListView", "ListView2");
    writeBounds(w, view);
    w.identifier("Align", "alClient");
    writeColumns(w, view.columns);
    w.boolean("ColumnClick", false);
    w.identifier("DragMode", "dmAutomatic");
    w.boolean("HideSelection", false);
    w.boolean("IconOptions.AutoArrange", true);
    writeItems(w, view.items);
    w.identifier("LargeImages", kPaletteLargeImages);
    w.boolean("MultiSelect", true);
    w.integer("TabOrder", 1);
    w.endComponent();
}

// ---- reading ----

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

// What one image is read into. The component keeps its own name whatever name the image stores.
struct Target {
    std::string_view name;
    std::span<const Property> properties;
    ImageList* images = nullptr;
    ListViewState* view = nullptr;
    bool keepsItemsSorted = false;
};

std::string wrapped(std::string_view owner, std::string_view path, std::string_view inner) {
    static const std::string whileReading = text::toCp932(" の読み込み中のエラー : ");
    std::string result;
    result.reserve(owner.size() + path.size() + whileReading.size() + inner.size() + 1);
    result.append(owner).append(".").append(path).append(whileReading).append(inner);
    return result;
}

class StoreReader {
public:
    explicit StoreReader(ComponentReader& in) : in_(in) {}

    bool sortedItemsRestored() const { return sortedItemsRestored_; }

    void readComponent(const Target& target) {
        in_.readSignature();
        in_.skipPrefix();
        in_.readShortString(); // class name: compared with nothing
        in_.readShortString(); // object name: the component keeps its own
        readEntries(
            target.name, [&](const Property& p) { apply(target, p); }, target.properties);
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
                throw Error(wrapped(owner, path, e.what()));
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
        case Kind::Text:
            fits = v.isText();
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
            sortedItemsRestored_ = sortedItemsRestored_ || t.keepsItemsSorted;
            restoreItems(v.bytes, t.view->items);
            break;
        case Effect::ColumnCaption:
        case Effect::ColumnWidth:
        case Effect::Columns:
        case Effect::None:
            break;
        }
    }

    void readColumns(ListViewState& view) {
        enforce(in_.readTag() == ValueTag::Collection, kBadValue);
        bool replaced = false;
        while (!in_.endOfList()) {
            if (!replaced) view.columns.clear();
            replaced = true;
            if (in_.peekTag() != ValueTag::List) readInteger(); // the item's index, not used
            enforce(in_.readTag() == ValueTag::List, kBadValue);
            ListColumn& column = view.columns.emplace_back();
            readEntries(
                "TListColumn", [&](const Property& p) { applyToColumn(column, p); }, kListColumnProperties);
        }
    }

    void applyToColumn(ListColumn& column, const Property& p) {
        StreamValue v = readChecked(p);
        if (p.effect == Effect::ColumnCaption) column.caption = std::string(v.bytes);
        if (p.effect == Effect::ColumnWidth) column.width = static_cast<int32_t>(v.integer);
    }

    // The list view's items go first; then each record is appended as it is read, so a block that turns out
    // malformed leaves the items before the fault.
    void restoreItems(std::string_view block, std::vector<ListItem>& items) {
        items.clear();
        ByteCursor outer(block, kReadError);
        int32_t size = outer.read<int32_t>();
        outer.require(size >= 4 && static_cast<size_t>(size) <= block.size());
        ByteCursor in(block.substr(4, static_cast<size_t>(size) - 4), kReadError);
        size_t count = in.count(in.read<int32_t>(), kRecordFixedSize);
        items.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            ListItem item;
            item.imageIndex = in.read<int32_t>();
            item.stateIndex = in.read<int32_t>();
            item.overlayIndex = in.read<int32_t>();
            int32_t subTexts = in.read<int32_t>();
            item.data = in.read<uint32_t>();
            item.caption = in.shortString();
            item.subItems.reserve(in.count(subTexts));
            for (int32_t s = 0; s < subTexts; ++s)
                item.subItems.emplace_back(in.shortString());
            items.push_back(std::move(item));
        }
        // What follows are the sub-texts' image indexes; this program shows none.
    }

    ComponentReader& in_;
    bool sortedItemsRestored_ = false;
};

} // namespace

std::string writeFoodStore(const FoodListState& state) {
    ComponentWriter w;
    // One buffer for the whole store: the large values are written into it in place.
    w.bytes().reserve(4096 + itemBlockSize(state.listView1.items) + itemBlockSize(state.listView2.items) +
                      imageListStreamEstimate(state.imageList2) + imageListStreamEstimate(state.imageList3));
    writeImageList(w, "ImageList2", state.imageList2, true);
    writeImageList(w, "ImageList3", state.imageList3, false);
    writeFoodList(w, state.listView1);
    writePalette(w, state.listView2);
    return std::move(w.bytes());
}

void readFoodStore(std::string_view bytes, FoodListState& state) {
    ByteCursor cursor(bytes, kReadError);
    ComponentReader in(cursor);
    StoreReader reader(in);
    // The food list keeps itself sorted by its sort column whenever items are restored into it, also when
    // loading stops part-way; sorting once at the end gives the same order at a fraction of the cost. Any
    // other sort column compares every pair equal, which leaves the stored order.
    auto sortRestoredFoods = [&] {
        if (reader.sortedItemsRestored() && state.sortColumn >= foods::NameColumn &&
            state.sortColumn <= foods::MemoColumn)
            foods::sortByColumn(state.listView1.items, state.sortColumn);
    };
    try {
        reader.readComponent({"ImageList2", kImageListProperties, &state.imageList2});
        reader.readComponent({"ImageList3", kImageListProperties, &state.imageList3});
        reader.readComponent({"ListView1", kListViewProperties, nullptr, &state.listView1, true});
        reader.readComponent({"ListView2", kListViewProperties, nullptr, &state.listView2});
    } catch (...) {
        sortRestoredFoods();
        throw;
    }
    sortRestoredFoods();
}

void loadFoodStoreFile(FoodListState& state) {
    std::string path = foodStorePath();
    if (!fileExists(path)) return;
    readFoodStore(readWholeFile(path), state);
}

void saveFoodStoreFile(const FoodListState& state) {
    // Built whole in memory first: a store that cannot be built never touches the file on disk.
    writeWholeFile(foodStorePath(), writeFoodStore(state));
}

} // namespace kivak
