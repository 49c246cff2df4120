/*
 * Checks how a SettingsList splits bytes into lines, finds and changes name=value entries and
 * writes them back, in memory and through loadSettingsFile and saveSettingsFile. The tests feed
 * text in through parsed or setValue, then compare lines, value or serialize, so that reading and
 * writing are held to each other. Unknown lines, empty lines and duplicates must survive a save,
 * while line ends need not, as writing turns them into CR LF. Only the round trip test touches the
 * disk, in a scratch folder that goes with its scope.
 */
#include "core/formats/settings.h"
#include "core/store/settings_file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/system/files.h"
#include "core/text/error.h"
#include "core/text/text.h"
#include "scratch.h"

using kivak::loadSettingsFile;
using kivak::saveSettingsFile;
using kivak::SettingsList;
using Lines = std::vector<std::string>;

namespace {

SettingsList parsed(std::string_view bytes) {
    SettingsList list;
    list.parse(bytes);
    return list;
}

} // namespace

// A line end closes a line and does not open another: two CR LF give two empty entries, not three.
// The cases with a NUL pass an explicit length, as a string made from the literal alone would stop
// there.
TEST(SettingsList, LineEnds) {
    struct Case {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a=1\r\nb=2\r\n", {"a=1", "b=2"}},
        {"a=1\nb=2\n", {"a=1", "b=2"}},
        {"a=1\rb=2\r", {"a=1", "b=2"}},
        {"a=1\r\nb=2", {"a=1", "b=2"}},       // last line without a line end
        {"a=1\n\rb=2", {"a=1", "", "b=2"}},   // LF CR is two line ends
        {"a=1\r\r\nb=2", {"a=1", "", "b=2"}}, // CR, then CR LF
        {"\r\n\r\n", {"", ""}},               // empty lines are entries
        {"\n", {""}},
        {std::string("a=1\r\nb=2\0c=3\r\n", 15), {"a=1", "b=2"}}, // NUL ends the text
        {std::string("\0a=1", 4), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.bytes).lines(), c.lines) << testing::PrintToString(c.bytes);
}

TEST(SettingsList, WritesCrLfAfterEveryLine) {
    EXPECT_EQ(parsed("a=1\nb=2").serialize(), "a=1\r\nb=2\r\n");
    // The three kinds of entry, a line without an equals sign, an empty one and one without a
    // name, are written back as they were read.
    EXPECT_EQ(parsed("x\n\n=y\r").serialize(), "x\r\n\r\n=y\r\n");
    EXPECT_EQ(parsed("").serialize(), "");
    EXPECT_EQ(SettingsList().serialize(), "");
}

// The name is all that stands before the first equals sign, blanks included, and the value all
// that follows: Memo gives a=b=c, and Top without its blanks finds nothing. A missing name, an
// empty value and a line without an equals sign all give an empty string, so value alone cannot
// tell them apart.
TEST(SettingsList, LookupTakesTheFirstNameWithoutRegardToCase) {
    const SettingsList list = parsed("left=10\r\n"
                                     "Left=20\r\n"
                                     "Memo=a=b=c\r\n"
                                     " Top = 5 \r\n"
                                     "Empty=\r\n"
                                     "DefFood0\r\n"
                                     "=nameless\r\n");
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"Left", "10"}, {"LEFT", "10"},  {"Memo", "a=b=c"}, {" Top ", " 5 "}, {"Top", ""},
        {"Empty", ""},  {"Missing", ""}, {"DefFood0", ""},  {"", "nameless"}, {"Left=10", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.value(c.name), c.value) << c.name;
}

TEST(SettingsList, SetReplacesTheFirstMatchAppendsOrRemoves) {
    SettingsList list = parsed("; a note\r\n"
                               "left=10\r\n"
                               "\r\n"
                               "Left=20\r\n"
                               "Other=x\r\n");
    // Only the first match changes, in its place, and takes the spelling passed in: left=10
    // becomes Left=-5, while Left=20 below stays.
    list.setValue("Left", "-5");
    list.setValue("Top", "7");
    list.setValue("DefFood0", "a=b");
    list.setValue("DefFood1", "  blanks  ");
    EXPECT_EQ(list.lines(),
              (Lines{"; a note", "Left=-5", "", "Left=20", "Other=x", "Top=7", "DefFood0=a=b", "DefFood1=  blanks  "}));
    EXPECT_EQ(list.value("DefFood0"), "a=b");
    EXPECT_EQ(list.value("deffood1"), "  blanks  ");

    // An empty value removes the first match, and does nothing if there is none. Removing Left=-5
    // therefore uncovers Left=20, which a lookup would now find.
    list.setValue("other", "");
    list.setValue("Missing", "");
    list.setValue("LEFT", "");
    EXPECT_EQ(list.lines(), (Lines{"; a note", "", "Left=20", "Top=7", "DefFood0=a=b", "DefFood1=  blanks  "}));
}

// A name far longer than the one looked for is passed over without being read whole; a long name looked for
// is still found.
TEST(SettingsList, LongNamesAreNoMatchForShortOnes) {
    const std::string longName(5000, 'x');
    const SettingsList list = parsed(longName + "=long\r\n" + std::string(3000, 'y') + "\r\nLEFT=2\r\n" +
                                     kivak::text::toCp932("ＴＯＰ=3") + "\r\n");
    EXPECT_EQ(list.value("Left"), "2");
    EXPECT_EQ(list.value(std::string(5000, 'X')), "long");
    // One letter short, 4999 against 5000, is no match: names are compared over their full length.
    EXPECT_EQ(list.value(longName.substr(1)), "");
    // Case is ignored for full-width letters too, but full-width and half-width letters stay
    // different, so Top below finds nothing.
    EXPECT_EQ(list.value(kivak::text::toCp932("ｔｏｐ")), "3");
    EXPECT_EQ(list.value("Top"), "");
}

TEST(SettingsList, JapaneseNamesAndValuesStayByteExact) {
    const std::string name = kivak::text::toCp932("食品");
    // The value holds an equals sign and a character whose second CP932 byte is a backslash;
    // neither may be altered on the way through.
    const std::string value = kivak::text::toCp932("ｷｬﾍﾞﾂ=表");
    SettingsList list;
    list.setValue(name, value);
    EXPECT_EQ(parsed(list.serialize()).value(name), value);
    // The same word in half-width kana is a different name.
    EXPECT_EQ(list.value(kivak::text::toCp932("ｼｮｸﾋﾝ")), "");
}

TEST(SettingsList, FileRoundTrip) {
    const kivak::testing_util::TempFolder scratch("kivak-settings");
    const std::filesystem::path directory = scratch.path();
    const std::string path = (directory / "Kivak.ini").string();

    SettingsList empty;
    saveSettingsFile(empty, path);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    // The list starts with an entry so that loading an empty file shows that old lines are
    // replaced, not added to.
    SettingsList loaded = parsed("stale");
    loadSettingsFile(loaded, path);
    EXPECT_TRUE(loaded.lines().empty());

    // Bare LF, a line that is no setting and a last line without an end: the save keeps the text
    // and order and changes only the line ends.
    kivak::writeWholeFile(path, "DefFood0=milk\nunknown line\nLeft=1");
    loadSettingsFile(loaded, path);
    loaded.setValue("Top", "2");
    saveSettingsFile(loaded, path);
    EXPECT_EQ(kivak::readWholeFile(path), "DefFood0=milk\r\nunknown line\r\nLeft=1\r\nTop=2\r\n");

    // With the folder gone the load must throw; the scratch folder's own cleanup ignores that
    // nothing is left to remove.
    std::filesystem::remove_all(directory);
    EXPECT_THROW(loadSettingsFile(loaded, path), kivak::Error);
}

// Editors that save UTF-8 put a byte-order mark first; only there is it one.
TEST(SettingsList, AByteOrderMarkFirstIsDroppedAndNotWrittenBack) {
    const std::string mark = "\xEF\xBB\xBF";
    SettingsList list = parsed(mark + "Left=100\nTop=5");
    EXPECT_EQ(list.value("Left"), "100");
    list.setValue("Left", "120");
    EXPECT_EQ(list.serialize(), "Left=120\r\nTop=5\r\n");
    EXPECT_EQ(parsed(mark).lines(), Lines{});
    // On the second line the mark is part of the name, so plain Left does not match it.
    EXPECT_EQ(parsed("Top=5\n" + mark + "Left=100").value("Left"), "");
    EXPECT_EQ(parsed(mark + mark + "Left=100").value("Left"), "");
}

// Any mark but the file's first is the bytes of its line: kept where it stands through reads, changes and saves.
TEST(SettingsList, AByteOrderMarkAnywhereElseStaysWhereItIs) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        std::string file;
        Lines lines;
    } cases[] = {
        {mark + mark + "Left=100\r\n", {mark + "Left=100"}},
        {mark + "Left=100\r\n" + mark + "\r\n", {"Left=100", mark}},
        {"Top=5\r\n" + mark + "Left=100\r\n", {"Top=5", mark + "Left=100"}},
        {mark + mark + mark + "\r\n", {mark + mark}},
    };
    for (const Case& c : cases) {
        SettingsList list = parsed(c.file);
        EXPECT_EQ(list.lines(), c.lines) << c.file;
        // Each round reads what the last one wrote, so a mark lost or gained per save would show
        // after three.
        for (int save = 0; save < 3; ++save)
            list = parsed(list.serialize());
        EXPECT_EQ(list.lines(), c.lines) << c.file;
    }

    // Taking away the first line leaves a marked line first, which neither loses its mark nor starts to match.
    SettingsList list = parsed("Left=100\r\n" + mark + "Left=7\r\n");
    list.setValue("Left", "");
    EXPECT_EQ(parsed(list.serialize()).lines(), Lines{mark + "Left=7"});
    EXPECT_EQ(parsed(list.serialize()).value("Left"), "");
    // The first line itself begins with a mark, so one more is written before it; the next parse
    // drops that one and leaves the line whole.
    EXPECT_EQ(list.serialize(), mark + mark + "Left=7\r\n");
}
