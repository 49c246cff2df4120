// Stores written by other writers of the component-stream format: their texts come as wide or UTF-8 values.
#include <gtest/gtest.h>

#include "core/formats/food_store.h"
#include "core/text/text.h"
#include "store_test_util.h"

using namespace kivak;
using namespace kivak::testing_util;

namespace {

// A food list whose column captions are placeholders, to be swapped for the bytes another writer would put.
FridgeContents withPlaceholderCaptions() {
    FridgeContents s = FridgeContents::fromLayout();
    s.layout.foods.columns[0].caption = "CAPTION0";
    s.layout.foods.columns[1].caption = "CAPTION1";
    s.foods = {{"milk", "2025/06/01", "2025/06/02", "", -1, 2, 3, {}},
               {text::toCp932("卵"), "2025/06/01", "-----", "", -1, -1, 3, {}}};
    s.palette = {{"apple", -1, -1, {}}};
    return s;
}

std::string wideValue(std::u16string_view text) {
    std::string out = bytes({18}) + le(static_cast<int32_t>(text.size()));
    for (char16_t unit : text)
        out += le(static_cast<uint16_t>(unit));
    return out;
}

std::string utf8Value(std::string_view text) {
    return bytes({20}) + le(static_cast<int32_t>(text.size())) + std::string(text);
}

std::string replaced(std::string store, const std::string& placeholder, const std::string& value) {
    const std::string written = bytes({6, static_cast<int>(placeholder.size())}) + placeholder;
    const size_t at = store.find(written);
    EXPECT_NE(at, std::string::npos);
    return store.replace(at, written.size(), value);
}

TEST(OtherWriters, WideAndUtf8TextsAreReadInCodePage932) {
    const FridgeContents saved = withPlaceholderCaptions();
    std::string store = writeFoodStore(saved);
    // The wave dash as other systems type it becomes the code page's own, as typed text does.
    store = replaced(store, "CAPTION0", wideValue(u"食品名\u301C"));
    store = replaced(store, "CAPTION1", utf8Value("期限 \u2460 ok"));

    FridgeContents loaded = FridgeContents::fromLayout();
    readFoodStore(store, loaded);
    EXPECT_EQ(loaded.layout.foods.columns[0].caption, text::toCp932("食品名～"));
    EXPECT_EQ(loaded.layout.foods.columns[1].caption, text::toCp932("期限 \u2460 ok"));
    EXPECT_EQ(loaded.foods.size(), 2u);
    EXPECT_EQ(loaded.palette.size(), 1u);

    // What is written back is the program's own format: code page 932 in tag 6.
    EXPECT_NE(writeFoodStore(loaded).find(bytes({6, 8}) + text::toCp932("食品名～")), std::string::npos);
}

TEST(OtherWriters, ATextCodePage932CannotHoldKeepsTheValueError) {
    struct Case {
        const char* what;
        std::string value;
    } cases[] = {
        {"a wide text with Hangul", wideValue(u"\uD55C\uAE00")},
        {"a wide text with a lone surrogate", wideValue(u"a\xD800")},
        {"a UTF-8 text with an emoji", utf8Value("\xF0\x9F\x8D\x8E")},
        {"bytes that are not UTF-8", utf8Value("\xC3\x28")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string store = replaced(writeFoodStore(withPlaceholderCaptions()), "CAPTION0", c.value);
        FridgeContents loaded = FridgeContents::fromLayout();
        EXPECT_EQ(errorOf([&] { readFoodStore(store, loaded); }),
                  "WhileReading(ListView1.Columns): WhileReading(TListColumn.Caption): "
                  "BadPropertyValue");
        // Loading stopped at the caption, before the foods that follow it.
        EXPECT_TRUE(loaded.foods.empty());
    }
}

} // namespace
