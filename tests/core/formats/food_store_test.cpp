/*
 * Checks that fridge contents survive being written to and read from a store, a run of four
 * component images: the large and small icon lists, then the food list and the palette list. Tests
 * write a store from sample() or the plain layout, in places swap or damage one image, and load
 * the result into contents fresh from fromLayout(). Loading applies values as it meets them, so a
 * failure leaves the earlier images complete and the later ones at the layout. Foods are sorted by
 * the target's sort column, so expectations use sortedByName() or set that column to -1.
 */
#include "core/formats/food_store.h"

#include <functional>
#include <gtest/gtest.h>

#include "core/formats/component_stream.h"
#include "core/formats/imagelist_stream.h"
#include "core/store/store_check_error.h"
#include "core/store/store_file.h"
#include "core/text/text.h"
#include "store_test_util.h"

using namespace kivak;
using namespace kivak::testing_util;

namespace {

std::string sjis(const char* utf8) {
    return text::toCp932(utf8);
}

Image solid(int size, uint32_t argb) {
    return {size, size, std::vector<uint32_t>(static_cast<size_t>(size * size), argb)};
}

// The parameters are not in field order. The fields are name, purchase text, best-before text,
// memo, icon, status and the number of sub-texts, which is three here: purchase, best-before and
// memo. An icon or status of -1 is stored as it stands and means none is set.
Food food(std::string name, std::string bestBefore, int status, int icon = -1, std::string memo = "") {
    return {std::move(name), "2025/06/01", std::move(bestBefore), std::move(memo), icon, status, 3, {}};
}

// Two palette icons and three foods saved in best-before order, not in name order.
FridgeContents sample() {
    FridgeContents s = FridgeContents::fromLayout();
    // Both lists get one picture per colour, so an icon index selects the same colour at either
    // size: index 1 is the half-transparent red in both.
    for (uint32_t colour : {0xFF102030u, 0x80FF0000u}) {
        s.icons32.images.push_back(solid(32, colour));
        s.icons16.images.push_back(solid(16, colour));
    }
    s.palette = {{"apple", 0, -1, {}}, {sjis("卵"), 1, -1, {}}};
    // By name the order is butter, egg, milk, the reverse of the order here, so a load that does
    // not sort cannot match sortedByName() by chance.
    s.foods = {food("milk", "2025/06/02", 2, 0), food("egg", "2025/06/05", 1, 1, sjis("冷凍")),
               food("butter", "-----", -1)};
    s.layout.foods.width = 200;
    // An empty caption and a width of 50 are what a column starts with on loading. This column
    // must therefore come back equal although its width is not stored.
    s.layout.foods.columns[3] = {"", 50};
    return s;
}

// Gives the food order that loading leaves under the layout's own sort column. Comparing with < is
// enough because the contents passed in come from sample(), whose food names are distinct
// lower-case ASCII words.
FridgeContents sortedByName(FridgeContents s) {
    std::stable_sort(s.foods.begin(), s.foods.end(), [](const Food& a, const Food& b) { return a.name < b.name; });
    return s;
}

// The store's four images, split at their signatures (the fixtures hold no "TPF0" elsewhere).
std::vector<std::string> imagesOf(const std::string& store) {
    std::vector<size_t> starts;
    for (size_t at = store.find("TPF0"); at != std::string::npos; at = store.find("TPF0", at + 4))
        starts.push_back(at);
    // The end of the store serves as the end of the last image, so image i runs from starts[i] to
    // starts[i + 1] and four signatures give four images.
    starts.push_back(store.size());
    std::vector<std::string> images;
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        images.push_back(store.substr(starts[i], starts[i + 1] - starts[i]));
    return images;
}

// The indexes follow the order of the images in the store: 0 is icons32, 1 is icons16, 2 the foods
// and 3 the palette. storeWith(), loadedBefore() and the case tables count the same way.
const char* const kClassOf[] = {"TImageList", "TImageList", "TListView", "TListView"};
const char* const kNameOf[] = {"ImageList2", "ImageList3", "ListView1", "ListView2"};

// The saved store with image `index` replaced by one holding only the given entries.
std::string storeWith(const FridgeContents& saved, int index, const std::function<void(ComponentWriter&)>& entries) {
    // What `entries` does not write is absent from the new image, so a case that expects icons or
    // foods afterwards has to write its Bitmap or Items.Data again. endComponent() adds the two
    // closing zeros, one for the entries and one for the children.
    std::vector<std::string> images = imagesOf(writeFoodStore(saved));
    ComponentWriter w;
    w.beginComponent(kClassOf[index], kNameOf[index]);
    entries(w);
    w.endComponent();
    images[static_cast<size_t>(index)] = w.bytes();
    return images[0] + images[1] + images[2] + images[3];
}

// What loading leaves when image `failing` fails: the images before it complete, the layout after it.
FridgeContents loadedBefore(const FridgeContents& saved, int failing) {
    // With failing 2, for example, both icon lists come from `saved` while the foods and both list
    // layouts are still those of fromLayout(). The palette is not handled because it is the last
    // image and no later one can fail. What the failing image applied before its error is left to
    // the caller to add.
    FridgeContents s = FridgeContents::fromLayout();
    FridgeContents sorted = sortedByName(saved);
    if (failing > 0) s.icons32 = saved.icons32;
    if (failing > 1) s.icons16 = saved.icons16;
    if (failing > 2) {
        s.layout.foods = sorted.layout.foods;
        s.foods = sorted.foods;
    }
    return s;
}

// Declared ahead because the template below calls it with an argument that does not depend on
// Item, so the name has to be known where the template is defined.
std::string itemBlockIn(const std::string& image);

// The "Items.Data" block of the foods or of the palette.
template <class Item> std::string itemBlockOf(const std::vector<Item>& items) {
    // Fills one list alone and cuts its block out of a complete store, so the block is exactly
    // what the writer produces. The list must not be empty, since an empty one writes no
    // Items.Data to find.
    FridgeContents s = FridgeContents::fromLayout();
    size_t image = 3;
    if constexpr (std::is_same_v<Item, Food>) {
        s.foods = items;
        image = 2;
    } else {
        s.palette = items;
    }
    return itemBlockIn(imagesOf(writeFoodStore(s))[image]);
}

std::string itemBlockIn(const std::string& image) {
    // The path is 10 characters and the tag one byte, hence 11; `at` then stands on the four-byte
    // length and the block begins at at + 4. The low three length bytes are combined, which covers
    // blocks below 16 MiB.
    size_t at = image.find("Items.Data") + 11; // after the path: tag 10, length, block
    return image.substr(at + 4, static_cast<size_t>(static_cast<uint8_t>(image[at])) |
                                    static_cast<size_t>(static_cast<uint8_t>(image[at + 1])) << 8 |
                                    static_cast<size_t>(static_cast<uint8_t>(image[at + 2])) << 16);
}

struct FoodStore : testing::Test {
    // The collation locale is set outside the fridge contents, so it is fixed before each test and
    // set again afterwards. This keeps the choice from carrying over into tests that run later in
    // the same process.
    void SetUp() override { text::setCollationLocale("ja_JP"); }
    void TearDown() override { text::setCollationLocale(""); }
};

TEST_F(FoodStore, LayoutStoreIs682BytesWithTheListedImageList3) {
    FridgeContents layout = FridgeContents::fromLayout();
    std::string store = writeFoodStore(layout);
    EXPECT_EQ(store.size(), 682u);
    std::string imageList3 = std::string("TPF0") +                       //
                             bytes({10}) + "TImageList" +                // class
                             bytes({10}) + "ImageList3" +                // name
                             bytes({4}) + "Left" + bytes({3, 0xB8, 0}) + // 184
                             bytes({3}) + "Top" + bytes({3, 0xC8, 0}) +  // 200
                             bytes({0, 0});                              // end of entries, of children
    // Both positions exceed 127, the largest number the one-byte tag 2 can hold, so they take tag
    // 3 and two bytes, low byte first. With signature, names and end marks the image comes to 43
    // bytes.
    EXPECT_EQ(imagesOf(store)[1], imageList3);
    // The search covers all four images: an empty icon list or item list leaves its entry out
    // altogether instead of storing an empty value.
    EXPECT_EQ(store.find("Bitmap"), std::string::npos);
    EXPECT_EQ(store.find("Items.Data"), std::string::npos);

    FridgeContents loaded = FridgeContents::fromLayout();
    readFoodStore(store, loaded);
    EXPECT_EQ(loaded, layout);
}

TEST_F(FoodStore, WidthsTakeTheSmallestTagAndA50WideColumnStoresNoWidth) {
    FridgeContents s = FridgeContents::fromLayout();
    // 353 is 0x161, stored as 61 01 after tag 3. The leading 5 is the length of the path, so the
    // pattern begins at the start of an entry. The 127 set below is the largest width that still
    // fits tag 2.
    EXPECT_NE(imagesOf(writeFoodStore(s))[2].find(bytes({5}) + "Width" + bytes({3, 0x61, 0x01})), std::string::npos);
    s.layout.foods.width = 127;
    s.layout.foods.columns[1].width = 50;
    std::string listView1 = imagesOf(writeFoodStore(s))[2];
    EXPECT_NE(listView1.find(bytes({5}) + "Width" + bytes({2, 0x7F})), std::string::npos);
    // The second column: caption "購入日" and no width
    EXPECT_NE(listView1.find(bytes({1, 7}) + "Caption" + bytes({6, 6}) + sjis("購入日") + bytes({0, 1})),
              std::string::npos);

    FridgeContents loaded = FridgeContents::fromLayout();
    readFoodStore(writeFoodStore(s), loaded);
    EXPECT_EQ(loaded.layout.foods.width, 127);
    EXPECT_EQ(loaded.layout.foods.columns, s.layout.foods.columns);
}

TEST_F(FoodStore, OneFoodGivesThe62ByteItemBlock) {
    // The 62 bytes are 8 for size and count, 20 for the five fixed fields, 5 + 11 + 11 + 1 for the
    // four texts with their length bytes, and 2 for each of the three sub-text image indexes.
    std::string block = itemBlockOf(std::vector<Food>{{"milk", "2025/06/01", "2025/06/10", "", -1, 1, 3, {}}});
    std::string expected = bytes({62, 0, 0, 0}) +                       // size, this field included
                           bytes({1, 0, 0, 0}) +                        // count
                           bytes({0xFF, 0xFF, 0xFF, 0xFF}) +            // image index -1
                           bytes({1, 0, 0, 0}) +                        // state index 1 (near)
                           bytes({0xFF, 0xFF, 0xFF, 0xFF}) +            // overlay index -1
                           bytes({3, 0, 0, 0}) +                        // sub-text count
                           bytes({0, 0, 0, 0}) +                        // data word
                           bytes({4}) + "milk" +                        // caption
                           bytes({10}) + "2025/06/01" +                 // purchase text
                           bytes({10}) + "2025/06/10" +                 // best-before text
                           bytes({0}) +                                 // memo
                           bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); // sub-text image indexes
    EXPECT_EQ(block, expected);
}

TEST_F(FoodStore, LongTextsAreStoredAsTheirFirst255BytesWithoutHalfCharacters) {
    const std::string longName(300, 'n');
    // 150 double-byte characters take 300 bytes. A cut at 255 would fall inside the 128th
    // character, so 254 bytes are kept.
    std::string doubleByteName;
    for (int i = 0; i < 150; ++i)
        doubleByteName += sjis("豆");
    std::string longCaption(256, 'c');

    FridgeContents s = FridgeContents::fromLayout();
    // The block of these two foods comes to 607 bytes: 8 of header, 300 for the first and 299 for
    // the second. A sub-text costs its length plus a length byte and a two-byte index, which makes
    // 13, 8 and 3.
    s.foods = {food(longName, "-----", -1), food(doubleByteName, "-----", -1)};
    s.layout.foods.columns[0].caption = longCaption;
    std::string store = writeFoodStore(s);
    // 8 + for each item 21 + its caption + 3 empty-ish sub-texts ("2025/06/01", "-----", "")
    EXPECT_EQ(static_cast<uint8_t>(itemBlockOf(s.foods)[0]) | static_cast<uint8_t>(itemBlockOf(s.foods)[1]) << 8,
              8 + (21 + 255 + 13 + 8 + 3) + (21 + 254 + 13 + 8 + 3));
    // A column caption is an ordinary stream text, not a one-byte-length string like a food's
    // name. At 256 bytes it moves to tag 12 with a four-byte length, 00 01 00 00, and is kept
    // whole.
    EXPECT_NE(store.find(bytes({7}) + "Caption" + bytes({12, 0, 1, 0, 0}) + longCaption), std::string::npos);

    FridgeContents loaded = FridgeContents::fromLayout();
    loaded.sortColumn = -1; // keep the stored order
    readFoodStore(store, loaded);
    ASSERT_EQ(loaded.foods.size(), 2u);
    EXPECT_EQ(loaded.foods[0].name, longName.substr(0, 255));
    EXPECT_EQ(loaded.foods[1].name, doubleByteName.substr(0, 254)); // 127 whole characters
    EXPECT_EQ(loaded.layout.foods.columns[0].caption, longCaption);
}

TEST_F(FoodStore, RoundTripKeepsEverythingAndSortsTheFoodsByName) {
    // milk is stored first and carries the extras. Sorting moves it to index 2, so the comparison
    // also shows that the extras travel with their food and do not stay at a position.
    FridgeContents saved = sample();
    // What the program never shows comes back as it was: an overlay, a data word, texts after the named ones.
    saved.foods[0].stored = StoredExtras{3, 0xDEADBEEF, {"x", ""}};
    saved.palette[1].stored = StoredExtras{-1, 7, {}};
    std::string store = writeFoodStore(saved);
    FridgeContents loaded = FridgeContents::fromLayout();
    readFoodStore(store, loaded);
    EXPECT_EQ(loaded, sortedByName(saved));
    // Statuses come back as stored, icons with their foods, the palette in its stored order.
    EXPECT_EQ(loaded.foods[2].name, "milk");
    EXPECT_EQ(loaded.foods[2].status, 2);
    EXPECT_EQ(loaded.foods[2].icon, 0);
    EXPECT_EQ(loaded.palette[1].caption, sjis("卵"));

    // Bytes after the fourth image are never read; the next save writes the same bytes.
    FridgeContents again = FridgeContents::fromLayout();
    readFoodStore(store + "trailing garbage", again);
    EXPECT_EQ(again, loaded);
    // The second save is compared with the sorted contents, because `saved` itself would write its
    // foods in another order and give different bytes.
    EXPECT_EQ(writeFoodStore(loaded), writeFoodStore(sortedByName(saved)));
}

// A food's texts are kept in place up to a size and on the heap beyond it: either way, in any of its four texts, a
// store reads back and writes again to the byte.
TEST_F(FoodStore, TextsOfEverySizeComeBackToTheByte) {
    const std::string twelveBytes = sjis("賞味期限の近い"); // 14 bytes, double-byte characters across the change
    // The lengths are 0, 1, 11, 12, 14 and 255 bytes. 255 is the most a stored length byte can
    // express, so none of these texts is cut. Placed in four fields in turn, the six texts make 24
    // foods.
    const std::vector<std::string> texts = {
        "", "1", std::string(11, 'k'), std::string(12, 'h'), twelveBytes, std::string(255, 'l')};
    FridgeContents s = FridgeContents::fromLayout();
    // Sorting is off here and in `loaded` below, so the foods can be compared position by
    // position.
    s.sortColumn = -1;
    for (const std::string& text : texts) {
        s.foods.push_back({text, "2025/06/01", "-----", "", -1, -1, 3, {}});
        s.foods.push_back({"name", text, "-----", "", -1, -1, 3, {}});
        s.foods.push_back({"name", "2025/06/01", text, "", -1, -1, 3, {}});
        s.foods.push_back({"name", "2025/06/01", "-----", text, -1, -1, 3, {}});
    }
    const std::string store = writeFoodStore(s);
    FridgeContents loaded = FridgeContents::fromLayout();
    loaded.sortColumn = -1;
    readFoodStore(store, loaded);
    EXPECT_EQ(loaded.foods, s.foods);
    EXPECT_EQ(writeFoodStore(loaded), store);
}

// The ways of writing and reading that let memory go as they go give the same bytes and the same contents as the
// plain ones, and the checked bytes of contents from outside are the plain bytes.
TEST_F(FoodStore, LettingGoOnTheWayChangesNoByte) {
    FridgeContents large = sample();
    // Sorting is off in all three contents. sample() is not in name order, so with a sort column
    // the loaded foods would differ from those written, and checkedBytes() would refuse them.
    large.sortColumn = -1;
    for (int i = 0; i < 60000; ++i)
        large.foods.push_back(food("food " + std::to_string(i), "2025/06/02", 2, i % 2, std::string(i % 40, 'm')));
    for (int i = 0; i < 300; ++i) {
        large.icons32.images.push_back(solid(32, 0xFF000000u + static_cast<uint32_t>(i)));
        large.icons16.images.push_back(solid(16, 0xFF000000u + static_cast<uint32_t>(i)));
    }
    FridgeContents extras = sample();
    extras.sortColumn = -1;
    extras.foods[0].stored = StoredExtras{3, 0xDEADBEEF, {"x", ""}};
    extras.palette[1].stored = StoredExtras{-1, 7, {}};
    FridgeContents empty = FridgeContents::fromLayout();
    empty.sortColumn = -1;
    const struct {
        const char* name;
        const FridgeContents& contents;
    } cases[] = {{"a sample", extras}, {"several mebibytes", large}, {"nothing", empty}};
    for (const auto& c : cases) {
        const std::string bytes = writeFoodStore(c.contents);
        // This overload empties the lists of the contents it is given, as checked below, so it
        // works on a copy; c.contents is still needed for the later comparisons.
        FridgeContents given = c.contents;
        // EXPECT_TRUE on a comparison reports just the case name when it fails. EXPECT_EQ would
        // print both values, which run to mebibytes for the large case.
        EXPECT_TRUE(writeFoodStore(std::move(given)) == bytes) << c.name;
        EXPECT_TRUE(given.foods.empty() && given.palette.empty() && given.icons32.images.empty() &&
                    given.icons16.images.empty())
            << c.name;

        FridgeContents read = FridgeContents::fromLayout(), readGivingBack = FridgeContents::fromLayout();
        read.sortColumn = readGivingBack.sortColumn = -1;
        readFoodStore(bytes, read);
        // This reader lets go of the store's memory on the way, so it gets its own copy; `bytes`
        // is compared again further down.
        std::string copy = bytes;
        readFoodStoreGivingBack(copy, readGivingBack);
        EXPECT_TRUE(readGivingBack == read) << c.name;
        EXPECT_TRUE(read == c.contents) << c.name;

        for (bool onlyFoods : {false, true})
            EXPECT_TRUE(FoodStoreFile::checkedBytes(c.contents, onlyFoods) == bytes) << c.name << " " << onlyFoods;

        // Foods handed over one at a time, to the writer and from the reader, are the same foods in the same order.
        const FoodWalk walk = [&c](const FoodSink& visit) {
            for (Food food : c.contents.foods)
                visit(std::move(food));
        };
        FridgeContents withoutFoods = c.contents;
        withoutFoods.foods.clear();
        EXPECT_TRUE(writeFoodStore(FridgeContents(withoutFoods), walk) == bytes) << c.name;
        EXPECT_TRUE(FoodStoreFile::checkedBytes(withoutFoods, walk) == bytes) << c.name;
        std::vector<Food> handed, again;
        // With a sink the foods go to the sink and not into the contents, so `rest` must end up
        // equal to the contents without foods. readStoredFoods() needs no contents at all and
        // delivers the same foods.
        FridgeContents rest = FridgeContents::fromLayout();
        rest.sortColumn = -1;
        readFoodStore(bytes, rest, [&handed](Food&& food) { handed.push_back(std::move(food)); });
        readStoredFoods(bytes, [&again](Food&& food) { again.push_back(std::move(food)); });
        EXPECT_TRUE(handed == c.contents.foods && again == handed) << c.name;
        EXPECT_TRUE(rest == withoutFoods) << c.name;
    }
}

// Foods walked into the checked bytes that the fridge would read back otherwise are refused, naming the first.
TEST_F(FoodStore, WalkedFoodsThatWouldReadBackOtherwiseAreRefused) {
    const std::vector<Food> named = {food("apple", "2025/06/02", 0, -1), food("milk", "2025/06/02", 0, -1),
                                     food("cheese", "2025/06/02", 0, -1)};
    std::vector<Food> tooLong = named;
    tooLong[1].name = std::string(300, 'x');
    // By name the order would be apple, cheese, milk. apple and milk are still in order between
    // themselves, so the food named is the third, the first that sorts before its predecessor;
    // counting starts at 1. The 300-byte name would come back as 255 bytes, and with no sort
    // column there its order cannot be the cause.
    const struct {
        const char* what;
        int sortColumn;
        const std::vector<Food>& foods;
        const char* part; // empty: accepted
    } cases[] = {
        {"stored order, no sort column", -1, named, ""},
        {"out of name order, sorted by name", 0, named, "food 3"},
        {"a name the store cuts", -1, tooLong, "food 2"},
    };
    for (const auto& c : cases) {
        FridgeContents contents = FridgeContents::fromLayout();
        contents.sortColumn = c.sortColumn;
        const FoodWalk walk = [&c](const FoodSink& visit) {
            for (Food item : c.foods)
                visit(std::move(item));
        };
        // Either way out is compared with `part`: returning normally requires it to be empty, and
        // an error has to carry exactly that text. A case that ends the wrong way therefore fails
        // in both directions.
        try {
            FoodStoreFile::checkedBytes(contents, walk);
            EXPECT_STREQ(c.part, "") << c.what;
        } catch (const StoreCheckError& e) {
            EXPECT_EQ(e.reason, StoreCheckError::Changed) << c.what;
            EXPECT_EQ(e.part, c.part) << c.what;
        }
    }
}

TEST_F(FoodStore, LoadingSortsOnceByTheCurrentSortColumn) {
    FridgeContents saved = sample();
    FridgeContents byBestBefore = FridgeContents::fromLayout();
    // Columns count from zero: name, purchase, best-before. The dashes that stand for no date come
    // before every date here.
    byBestBefore.sortColumn = 2;
    readFoodStore(writeFoodStore(saved), byBestBefore);
    std::vector<std::string> order;
    for (const Food& item : byBestBefore.foods)
        order.push_back(item.bestBeforeText.str());
    EXPECT_EQ(order, (std::vector<std::string>{"-----", "2025/06/02", "2025/06/05"}));

    FridgeContents unsorted = FridgeContents::fromLayout();
    unsorted.sortColumn = -1; // after a palette drop: every pair equal, stored order kept
    readFoodStore(writeFoodStore(saved), unsorted);
    EXPECT_EQ(unsorted.foods, saved.foods);
}

TEST_F(FoodStore, ValuesAreAppliedAsRead) {
    FridgeContents saved = sample();
    ImageList small;
    small.images = {solid(16, 0xFF00FF00)};
    const std::string smallStream = imageListStream(small);
    // `expect` starts from what a full load of `saved` gives and has to reset the fields that the
    // replaced image no longer stores. `patch` works on the finished bytes, for changes that
    // `entries` cannot make, such as a byte between the signature and the class name.
    struct Case {
        const char* what;
        int index;
        std::function<void(ComponentWriter&)> entries;
        std::function<void(FridgeContents&)> expect; // from the saved state sorted by name
        std::function<void(std::string&)> patch = [](std::string&) {};
    } cases[] = {
        {"a size change empties the image list, the same size keeps it", 0,
         [&](ComponentWriter& w) {
             // The order of the entries matters. The bitmap brings 32 by 32 pictures, the equal
             // width leaves them alone, and the height of 24 differs and clears them. With the
             // bitmap last, its own size and pictures would win, as in the next case.
             binary(w, "Bitmap", imageListStream(saved.icons32));
             w.integer("Width", 32);
             w.integer("Height", 24);
         },
         [](FridgeContents& s) {
             s.icons32.images.clear();
             s.icons32.height = 24;
         }},
        {"a bitmap replaces the images and brings its size", 0,
         [&](ComponentWriter& w) { binary(w, "Bitmap", smallStream); },
         [&](FridgeContents& s) {
             s.icons32.images = small.images;
             s.icons32.width = s.icons32.height = 16;
         }},
        {"a design position keeps its low 16 bits", 1,
         [&](ComponentWriter& w) {
             // 70000 - 65536 leaves 4464, and -1 becomes 0xFFFF, 65535. The bitmap is written
             // again because the replaced image would otherwise leave the list without pictures.
             w.integer("Left", 70000);
             w.integer("Top", -1);
             binary(w, "Bitmap", imageListStream(saved.icons16));
         },
         [](FridgeContents& s) {
             s.icons16.designLeft = 70000 - 65536;
             s.icons16.designTop = 65535;
         }},
        {"an empty column collection keeps the columns; names ignore case; references change nothing", 2,
         [&](ComponentWriter& w) {
             w.integer("WIDTH", 99);
             w.identifier("align", "ALLEFT");
             w.beginCollection("Columns");
             w.endCollection();
             w.identifier("SmallImages", "Other.ImageList9");
             w.identifier("StateImages", "FoodList.NoSuchComponent");
             binary(w, "Items.Data", itemBlockOf(saved.foods));
         },
         [](FridgeContents& s) {
             s.layout.foods.width = 99;
             s.layout.foods.left = 0;
             s.layout.foods.top = 40;
             s.layout.foods.height = 238;
             // sample() changed the fourth column, but that change was stored in the image
             // replaced here. The layout's columns are what remains, as do its position and height
             // above.
             s.layout.foods.columns = FridgeContents::fromLayout().layout.foods.columns;
         }},
        {"stored columns replace the layout's; a column starts empty and 50 wide", 2,
         [&](ComponentWriter& w) {
             w.beginCollection("Columns");
             w.beginItem();
             w.integer("Width", 7);
             w.endItem();
             // Written by hand because beginItem() gives the opening 1 alone: tag 2 with the value
             // 5 is the index, and the 1 after it opens the item as usual. endItem() below closes
             // it.
             w.bytes() += bytes({2, 5, 1}); // an item with its index, which is not used
             w.text("Caption", "b");
             w.integer("Tag", 3);
             w.endItem();
             w.endCollection();
             binary(w, "Items.Data", itemBlockOf(saved.foods));
         },
         [](FridgeContents& s) {
             s.layout.foods = {0, 40, 353, 238, {{"", 7}, {"b", 50}}};
         }},
        {"a prefix byte and child objects are passed over", 3,
         [&](ComponentWriter& w) {
             binary(w, "Items.Data", itemBlockOf(saved.palette));
             // Ends the entries early so that a child can follow. Of the two zeros endComponent()
             // adds afterwards, the first then closes the child list and the second is left over,
             // which is why `patch` drops the last byte.
             w.bytes() += bytes({0});                                           // end of entries
             w.bytes() += bytes({0xF2, 2, 1, 1, 'T', 1, 'c', 1, 'x', 9, 0, 0}); // a child with a prefix
         },
         [](FridgeContents& s) {
             s.layout.palette = {356, 40, 222, 238, {}};
         },
         [](std::string& store) {
             // The palette is the last image, so the last signature is its own. A prefix of 0xF0
             // has no integer after it, whereas the child's 0xF2 is followed by tag 2 and the
             // value 1.
             store.insert(store.rfind("TPF0") + 4, bytes({0xF0})); // before the palette's class name
             store.pop_back();                                     // the child list ended above
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FridgeContents expected = sortedByName(saved);
        c.expect(expected);
        FridgeContents loaded = FridgeContents::fromLayout();
        std::string store = storeWith(saved, c.index, c.entries);
        c.patch(store);
        readFoodStore(store, loaded);
        EXPECT_EQ(loaded, expected);
    }
}

TEST_F(FoodStore, EachFailureGivesItsMessageAndKeepsWhatWasRead) {
    FridgeContents saved = sample();
    const std::vector<Food> threeFoods = saved.foods;
    // The full block is 170 bytes: 8 of header, records of 48, 51 and 45, and 18 of sub-text image
    // indexes. Taking off 30 removes the indexes and the last 12 bytes of butter's record, so the
    // block ends inside its purchase text.
    std::string brokenBlock = itemBlockOf(threeFoods);
    brokenBlock.resize(brokenBlock.size() - 30); // the third record runs past the end
    // The size field has to match the shortened block, or the case would test a size beyond the
    // value instead, as one for the palette does below. One byte is enough because 170 and 140 are
    // both under 256.
    brokenBlock[0] = static_cast<char>(brokenBlock.size());
    struct Case {
        int index;
        std::function<void(ComponentWriter&)> entries;
        const char* message;
        std::function<void(FridgeContents&)> applied = [](FridgeContents&) {};
    } cases[] = {
        {0, [](ComponentWriter& w) { w.integer("Heigth", 32); }, "WhileReading(ImageList2.Heigth): NoProperty"},
        {0, [](ComponentWriter& w) { w.integer("Height", 0); }, "WhileReading(ImageList2.Height): BadPropertyValue"},
        {1,
         [](ComponentWriter& w) {
             w.integer("Left", 5);
             binary(w, "Bitmap", "IL garbage");
         },
         "WhileReading(ImageList3.Bitmap): ImageListRead", [](FridgeContents& s) { s.icons16.designLeft = 5; }},
        {2,
         [](ComponentWriter& w) {
             w.integer("Width", 300);
             // Width is a plain number with nothing beneath it, which makes this a bad path. Under
             // IconOptions, in the next case, the path is valid but the name is unknown. The 300
             // written first stays applied.
             w.integer("Width.Size", 1);
         },
         "WhileReading(ListView1.Width.Size): BadPropertyPath", [](FridgeContents& s) { s.layout.foods.width = 300; }},
        {2, [](ComponentWriter& w) { w.boolean("IconOptions.Grow", true); },
         "WhileReading(ListView1.IconOptions.Grow): NoProperty"},
        {2, [](ComponentWriter& w) { w.identifier("Align", "alMiddle"); },
         "WhileReading(ListView1.Align): BadPropertyValue"},
        {2, [](ComponentWriter& w) { w.integer("Width", int64_t{1} << 40); },
         "WhileReading(ListView1.Width): BadPropertyValue"},
        {2, [](ComponentWriter& w) { w.boolean("IconOptions", true); },
         "WhileReading(ListView1.IconOptions): BadPropertyValue"},
        {2,
         [](ComponentWriter& w) {
             w.beginCollection("Columns");
             w.beginItem();
             w.text("Caption", "X");
             w.endItem();
             w.beginItem();
             w.text("Caption", "Y");
             // A text where a number belongs stops the load inside the second column. That column
             // already exists with its caption, so it stays with the starting width of 50. The
             // message names the outer property and then the one within the column.
             w.text("Width", "wide");
         },
         "WhileReading(ListView1.Columns): WhileReading(TListColumn.Width): BadPropertyValue",
         [](FridgeContents& s) {
             s.layout.foods.columns = {{"X", 50}, {"Y", 50}};
         }},
        {2,
         [](ComponentWriter& w) {
             w.beginCollection("Columns");
             // The first byte of this entry, the path length 7, stands where an item should open.
             // The old columns are gone by then, although an empty collection would have kept
             // them.
             w.identifier("Caption", "X"); // an item must begin with a list
         },
         "WhileReading(ListView1.Columns): BadPropertyValue",
         [](FridgeContents& s) { s.layout.foods.columns.clear(); }},
        {2, [&](ComponentWriter& w) { binary(w, "Items.Data", brokenBlock); },
         "WhileReading(ListView1.Items.Data): StreamRead",
         [&](FridgeContents& s) {
             s.foods = {threeFoods[1], threeFoods[0]}; // the two read, sorted by name
         }},
        {3,
         [&](ComponentWriter& w) {
             w.integer("Left", 1);
             binary(w, "Items.Data", bytes({100, 0, 0, 0, 0, 0, 0, 0})); // size beyond the value
         },
         "WhileReading(ListView2.Items.Data): StreamRead", [](FridgeContents& s) { s.layout.palette.left = 1; }},
        {3,
         [&](ComponentWriter& w) {
             // The size of 8 is right for a block without records, so the count of -1 is what gets
             // refused.
             binary(w, "Items.Data", bytes({8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
         },
         "WhileReading(ListView2.Items.Data): StreamRead"}, // negative count
        {3, [](ComponentWriter& w) { w.boolean("LargeImages", true); },
         "WhileReading(ListView2.LargeImages): BadPropertyValue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FridgeContents expected = loadedBefore(saved, c.index);
        c.applied(expected);
        FridgeContents loaded = FridgeContents::fromLayout();
        EXPECT_EQ(errorOf([&] { readFoodStore(storeWith(saved, c.index, c.entries), loaded); }), c.message);
        // Comparing the whole contents also shows that nothing beyond `applied` got through from
        // the failing image or from those after it.
        EXPECT_EQ(loaded, expected);
    }
}

TEST_F(FoodStore, ABadSignatureStopsLoadingThere) {
    FridgeContents saved = sample();
    std::vector<std::string> images = imagesOf(writeFoodStore(saved));
    for (int failing : {0, 3}) {
        std::vector<std::string> damaged = images;
        // Damage comes after the split, since imagesOf() finds the images by this very signature.
        // The message has no property in front because the load stops before an entry is read.
        damaged[static_cast<size_t>(failing)][3] = '1'; // "TPF1"
        FridgeContents loaded = FridgeContents::fromLayout();
        EXPECT_EQ(errorOf([&] { readFoodStore(damaged[0] + damaged[1] + damaged[2] + damaged[3], loaded); }),
                  "BadStreamFormat");
        EXPECT_EQ(loaded, loadedBefore(saved, failing));
    }
}

TEST_F(FoodStore, AStoreCutShortAnywhereGivesOneReadError) {
    std::string store = writeFoodStore(sample());
    const std::string readError = "StreamRead";
    for (size_t length = 0; length < store.size(); length += 97) {
        FridgeContents loaded = FridgeContents::fromLayout();
        // The message is compared by its ending: a cut inside a property puts the property's name
        // in front, while a cut between components does not.
        std::string error = errorOf([&] { readFoodStore(store.substr(0, length), loaded); });
        EXPECT_TRUE(error.ends_with(readError)) << length << ": " << error;
        // Whatever foods were restored stand sorted by name.
        EXPECT_TRUE(std::is_sorted(loaded.foods.begin(), loaded.foods.end(),
                                   [](const Food& a, const Food& b) { return a.name < b.name; }));
    }
}

} // namespace

// A list header is laid out column by column: thousands of stored columns would make the food list slow to
// open. Those beyond what any list needs are checked like the others and dropped, and the foods after them
// still load.
TEST_F(FoodStore, ColumnsBeyond256AreCheckedAndDropped) {
    const FridgeContents saved = sample();
    auto columns = [&](int count, const char* lastCaptionPath) {
        return storeWith(saved, 2, [&](ComponentWriter& w) {
            w.beginCollection("Columns");
            for (int i = 0; i < count; ++i) {
                w.beginItem();
                // Just the last item takes the given path. With 300 columns that is index 299,
                // well past the 256 that are kept, so an error about it shows that dropped columns
                // are still checked.
                w.text(i + 1 == count ? lastCaptionPath : "Caption", "c" + std::to_string(i));
                w.endItem();
            }
            w.endCollection();
            binary(w, "Items.Data", itemBlockOf(saved.foods));
        });
    };
    FridgeContents loaded = FridgeContents::fromLayout();
    readFoodStore(columns(300, "Caption"), loaded);
    ASSERT_EQ(loaded.layout.foods.columns.size(), 256u);
    EXPECT_EQ(loaded.layout.foods.columns[255].caption, "c255");
    EXPECT_EQ(loaded.foods, sortedByName(saved).foods);

    loaded = FridgeContents::fromLayout();
    EXPECT_EQ(errorOf([&] { readFoodStore(columns(300, "Captoin"), loaded); }),
              "WhileReading(ListView1.Columns): WhileReading(TListColumn.Captoin): "
              "NoProperty");
}

// Each stored text beyond the ones the program names is a string of its own, though the block may give it a
// single byte. The index area after the records, which the program always writes, gives room for them all.
TEST_F(FoodStore, TextsBeyondTheNamedOnesAreBoundedByTheirBlock) {
    auto paletteBlock = [](int32_t texts, bool withIndexes) {
        // One record: image 0, no state, no overlay, the number of texts and a data word of 0.
        // Every zero byte after it is an empty text, the caption first. For 1000 texts the block
        // is 1029 bytes, or 3029 with two index bytes for each.
        std::string records = le(int32_t{1}, int32_t{0}, int32_t{-1}, int32_t{-1}, texts, uint32_t{0}) +
                              std::string(1 + static_cast<size_t>(texts), '\0'); // caption and texts, all empty
        if (withIndexes) records += std::string(2 * static_cast<size_t>(texts), '\xFF');
        return le(static_cast<int32_t>(4 + records.size())) + records;
    };
    for (bool withIndexes : {true, false}) {
        const std::string store = storeWith(
            sample(), 3, [&](ComponentWriter& w) { binary(w, "Items.Data", paletteBlock(1000, withIndexes)); });
        FridgeContents loaded = FridgeContents::fromLayout();
        const std::string error = errorOf([&] { readFoodStore(store, loaded); });
        // A palette entry has no named sub-texts, so all 1000 count as further ones, and saving
        // gives the same block again. Without the index area the block has too little room for the
        // announced number and is refused.
        if (withIndexes) {
            EXPECT_EQ(error, "(no error)");
            ASSERT_EQ(loaded.palette.size(), 1u);
            EXPECT_EQ(loaded.palette[0].stored->moreTexts.size(), 1000u);
            EXPECT_EQ(writeFoodStore(loaded).find(paletteBlock(1000, true)) != std::string::npos, true);
        } else {
            EXPECT_EQ(error, "WhileReading(ListView2.Items.Data): StreamRead");
        }
    }
}
