#include "core/store/store_file.h"

#include <algorithm>
#include <cstring>

#include "core/formats/food_store.h"
#include "core/model/foods.h"
#include "core/store/store_check_error.h"
#include "core/system/backups.h"
#include "core/system/files.h"
#include "core/system/paths.h"
#include "core/system/rescue.h"
#include "core/system/store_bytes.h"
#include "core/text/clock.h"
#include "core/text/text.h"

namespace kivak {

void readFoodStoreGivingBack(std::string& bytes, FridgeContents& contents) {
    readFoodStoreFrom(
        [&](const ReadStoreBytes& read) {
            PagesGivenBack given(bytes.data());
            read(bytes, {[&given](size_t at) { given.release(at); }, preferLargePages});
        },
        contents);
}

void readFoodStoreFile(const std::string& path, FridgeContents& contents) {
    // The file's bytes are gone before the foods are sorted.
    readFoodStoreFrom(
        [&](const ReadStoreBytes& read) {
            StoreFileBytes file(path);
            read(file.bytes(), {[&file](size_t at) { file.release(at); }, preferLargePages});
        },
        contents);
}

FoodStoreFile::FoodStoreFile() : path_([] { return foodStorePath(executableDirectory()); }) {}

void FoodStoreFile::load(FridgeContents& contents) {
    const std::string path = this->path();
    // Only nothing at all is an empty fridge: a FIFO, a device or a link to nowhere at the store's name is a
    // store that could not be read.
    if (!entryAt(path)) return;
    try {
        readFoodStoreFile(path, contents);
    } catch (...) {
        unread_ = entryAt(path);
        throw;
    }
}

void FoodStoreFile::save(const FridgeContents& contents, const std::function<void(const std::string&)>& setAsideAs) {
    write(writeFoodStore(contents), setAsideAs);
}

void FoodStoreFile::write(std::string_view bytes, const std::function<void(const std::string&)>& setAsideAs) {
    const std::string path = this->path();
    if (check_) check_(path);
    std::string setAside;
    if (unread_) {
        // Renaming needs no read access, so even a store the user may not read is kept; a FIFO or a link to
        // nowhere is moved by its name, never opened.
        setAside = entryAt(path) ? moveAside(path, "damaged", clock_()) : std::string();
        unread_ = false;
        if (!setAside.empty() && setAsideAs) setAsideAs(setAside);
    }
    backupFailure_.reset();
    try {
        keepDailyCopy(path, clock_());
    } catch (const Error& e) {
        backupFailure_ = e;
    }
    writeWholeFile(path, bytes, setAside);
}

namespace {

// A fingerprint of each part of the contents, so that the contents need not be held beside the store read back
// from their bytes: one per picture and per item, for a message that names the first that differs.
class Fingerprint {
public:
    explicit Fingerprint(const FridgeContents& c) {
        for (const ImageList* list : {&c.icons32, &c.icons16}) {
            lists_.push_back(hashOf(list->width, list->height, list->designLeft, list->designTop));
            std::vector<uint64_t>& pictures = pictures_.emplace_back();
            for (const Image& image : list->images) {
                uint64_t h = hashOf(image.width, image.height);
                mix(h, image.pixels.data(), image.pixels.size() * sizeof(uint32_t));
                pictures.push_back(h);
            }
        }
        for (const Food& food : c.foods)
            foods_.push_back(ofFood(food));
        for (const PaletteIcon& icon : c.palette) {
            uint64_t h = hashOf(icon.icon, icon.storedState);
            mixText(h, icon.caption);
            mixExtras(h, *icon.stored);
            palette_.push_back(h);
        }
        for (const ListGeometry* g : {&c.layout.foods, &c.layout.palette}) {
            places_.push_back(hashOf(g->left, g->top, g->width, g->height));
            uint64_t h = hashOf(g->columns.size());
            for (const ListColumn& column : g->columns) {
                mixText(h, column.caption);
                mix(h, &column.width, sizeof column.width);
            }
            columns_.push_back(h);
        }
    }

    // What differs in `other`, as a person would name it; empty when nothing does.
    std::string firstDifference(const Fingerprint& other, bool onlyFoods) const {
        if (!onlyFoods) {
            static const char* const lists[] = {"large icon list", "small icon list"};
            for (size_t l = 0; l < 2; ++l) {
                if (lists_[l] != other.lists_[l]) return std::string("the ") + lists[l] + "'s size or design position";
                if (const auto d = differing(pictures_[l], other.pictures_[l]); !d.empty())
                    return lists[l] + std::string(" picture ") + d;
            }
        }
        if (const auto d = differing(foods_, other.foods_); !d.empty()) return "food " + d;
        if (onlyFoods) return {};
        if (const auto d = differing(palette_, other.palette_); !d.empty()) return "palette icon " + d;
        static const char* const views[] = {"food list", "palette list"};
        for (size_t v = 0; v < 2; ++v) {
            if (columns_[v] != other.columns_[v]) return std::string("the ") + views[v] + "'s columns";
            if (places_[v] != other.places_[v]) return std::string("the ") + views[v] + "'s place";
        }
        return {};
    }

    static uint64_t ofFood(const Food& food) {
        uint64_t h = hashOf(food.icon, food.status, food.textsHeld);
        for (const SmallText* text : {&food.name, &food.purchaseText, &food.bestBeforeText, &food.memo})
            mixText(h, *text);
        mixExtras(h, *food.stored);
        return h;
    }

    static uint64_t hashOfBytes(std::string_view bytes) {
        uint64_t h = hashOf(bytes.size());
        mix(h, bytes.data(), bytes.size());
        return h;
    }

private:
    // Eight bytes at a time: pictures of a store near its cap are a quarter of a gigabyte.
    static void mix(uint64_t& h, const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            h = (h ^ word) * 0x100000001B3ull;
            h ^= h >> 29;
        }
        for (; i < size; ++i)
            h = (h ^ bytes[i]) * 0x100000001B3ull;
    }
    static void mixText(uint64_t& h, std::string_view text) {
        const uint64_t size = text.size();
        mix(h, &size, sizeof size);
        mix(h, text.data(), text.size());
    }
    static void mixExtras(uint64_t& h, const StoredExtras& extras) {
        mix(h, &extras.overlay, sizeof extras.overlay);
        mix(h, &extras.data, sizeof extras.data);
        const uint64_t count = extras.moreTexts.size();
        mix(h, &count, sizeof count);
        for (const std::string& text : extras.moreTexts)
            mixText(h, text);
    }
    template <class... Numbers> static uint64_t hashOf(Numbers... numbers) {
        uint64_t h = 0xCBF29CE484222325ull;
        (mix(h, &numbers, sizeof numbers), ...);
        return h;
    }
    // The first position (from 1) where the lists differ, "" when they are the same.
    static std::string differing(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
            if (i >= a.size() || i >= b.size() || a[i] != b[i]) return std::to_string(i + 1);
        return {};
    }

    std::vector<uint64_t> lists_, foods_, palette_, places_, columns_;
    std::vector<std::vector<uint64_t>> pictures_;
};

} // namespace

std::string FoodStoreFile::checkedBytes(FridgeContents contents, bool onlyFoods) {
    const Fingerprint given(contents);
    const int sortColumn = contents.sortColumn;
    // The contents go as they are written, and the bytes as they are read back: the store is never held twice
    // beside its bytes.
    std::string bytes = writeFoodStore(std::move(contents), giveFreedMemoryBack);
    const size_t size = bytes.size();
    if (size > kStoreFileLimit) throw StoreCheckError::tooLarge(size);
    const uint64_t written = Fingerprint::hashOfBytes(bytes);
    FridgeContents readBack = FridgeContents::fromLayout();
    readBack.sortColumn = sortColumn;
    try {
        // With only the foods to compare, the rest may be written otherwise the next time: the bytes are kept.
        if (onlyFoods)
            readFoodStoreFrom([&](const ReadStoreBytes& read) { read(bytes, {{}, preferLargePages}); }, readBack);
        else
            readFoodStoreGivingBack(bytes, readBack);
    } catch (const Error& e) {
        throw StoreCheckError::unreadable(size, e);
    }
    if (std::string part = given.firstDifference(Fingerprint(readBack), onlyFoods); !part.empty())
        throw StoreCheckError::changed(size, std::move(part));
    if (onlyFoods) return bytes;
    // Read back the same in every part, the contents write the same bytes again.
    bytes = std::string();
    bytes = writeFoodStore(std::move(readBack), giveFreedMemoryBack);
    if (bytes.size() != size || Fingerprint::hashOfBytes(bytes) != written)
        throw StoreCheckError::changed(size, "the store");
    return bytes;
}

std::string FoodStoreFile::checkedBytes(FridgeContents contents, const FoodWalk& foods) {
    // One fingerprint per food, not the foods: a walk may make them from a form several times lighter.
    std::vector<uint64_t> given;
    foods([&given](Food&& food) { given.push_back(Fingerprint::ofFood(food)); });
    const int sortColumn = contents.sortColumn;
    std::string bytes = writeFoodStore(std::move(contents), foods, giveFreedMemoryBack);
    const size_t size = bytes.size();
    if (size > kStoreFileLimit) throw StoreCheckError::tooLarge(size);
    FridgeContents readBack = FridgeContents::fromLayout();
    readBack.sortColumn = sortColumn;
    const bool sorted = sortColumn >= foods::NameColumn && sortColumn <= foods::MemoColumn;
    size_t read = 0;
    std::string differs, previousKey;
    try {
        // The fridge sorts what it reads by the sort column: a food that would move reads back elsewhere.
        readFoodStore(bytes, readBack, [&](Food&& food) {
            if (differs.empty()) {
                bool same = read < given.size() && Fingerprint::ofFood(food) == given[read];
                if (same && sorted) {
                    std::string key = text::sortKey(foods::columnText(food, sortColumn));
                    same = read == 0 || !(key < previousKey);
                    previousKey = std::move(key);
                }
                if (!same) differs = "food " + std::to_string(read + 1);
            }
            ++read;
        });
    } catch (const Error& e) {
        throw StoreCheckError::unreadable(size, e);
    }
    if (differs.empty() && read != given.size()) differs = "food " + std::to_string(std::min(read, given.size()) + 1);
    if (!differs.empty()) throw StoreCheckError::changed(size, std::move(differs));
    return bytes;
}

} // namespace kivak
