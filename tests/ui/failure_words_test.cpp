// Each failure of the core in the fridge's words, as its boxes and its lines on standard error say it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/text/error.h"
#include "core/text/text.h"
#include "ui/platform/failure_words.h"

namespace kivak::ui {
namespace {

struct Words {
    ErrorCode code;
    std::vector<std::string> args; // UTF-8 here, code page 932 in the error
    bool caused;                   // wraps "'x' は整数ではありません"
    const char* fridge;            // UTF-8
};

// One row per code, in the order of the codes: a code added without its words here fails the first check.
const Words kWords[] = {
    {ErrorCode::NotAnInteger, {"ten"}, false, "'ten' は整数ではありません"},
    {ErrorCode::NotADate, {"12/19/2026"}, false, "'12/19/2026' は日付ではありません"},
    {ErrorCode::StreamRead, {}, false, "ストリームからの読み込みエラー"},
    {ErrorCode::StreamWrite, {}, false, "ストリームへの書き込みエラー"},
    {ErrorCode::BadStreamFormat, {}, false, "不正なストリーム フォーマット"},
    {ErrorCode::BadPropertyValue, {}, false, "不正なプロパティの値です"},
    {ErrorCode::NoProperty, {}, false, "プロパティが存在しません"},
    {ErrorCode::BadPropertyPath, {}, false, "不正なプロパティのパスです"},
    {ErrorCode::ImageListRead, {}, false, "ストリームからの ImageList データの読み込みに失敗しました"},
    {ErrorCode::ImageListWrite, {}, false, "ストリームへの ImageList データの書き込みに失敗しました"},
    {ErrorCode::InvalidIcon, {}, false, "アイコンイメージが不正です"},
    {ErrorCode::CannotOpen, {"/home/たろう/Foods.kvk"}, false, "ファイル /home/たろう/Foods.kvk は開けません"},
    {ErrorCode::CannotCreate, {"/tmp/Kivak.ini"}, false, "ファイル /tmp/Kivak.ini を作成できません"},
    {ErrorCode::FolderChanged, {"/home/u/fridge/"}, false, "ﾌｫﾙﾀﾞ /home/u/fridge/ は起動したときのﾌｫﾙﾀﾞではありません"},
    {ErrorCode::WhileReading,
     {"FoodList.ListView1.Items.Data"},
     true,
     "FoodList.ListView1.Items.Data の読み込み中のエラー : 'x' は整数ではありません"},
    {ErrorCode::NoFileThere, {}, true, "'x' は整数ではありません\nこれはﾌｧｲﾙではないので､読みも書き込みもしません"},
    {ErrorCode::LinkToNothing,
     {},
     true,
     "'x' は整数ではありません\nこのﾘﾝｸの先にはﾌｧｲﾙがないので､読みも書き込みもしません"},
    {ErrorCode::StoreTooLarge, {}, false, "食品ﾘｽﾄが大きすぎて冷蔵庫では読み込めません"},
    {ErrorCode::StoreUnreadable, {}, true, "書き込む食品ﾘｽﾄを冷蔵庫が読み込めません: 'x' は整数ではありません"},
    {ErrorCode::StoreChanged, {"food 12"}, false, "food 12 が書き込んだとおりには読み込めません"},
};

Error made(const Words& row) {
    std::vector<std::string> args;
    for (const std::string& arg : row.args)
        args.push_back(text::toCp932(arg));
    if (!row.caused) return Error(row.code, args);
    return Error(row.code, args, Error(ErrorCode::NotAnInteger, {"x"}));
}

TEST(FridgeWords, EveryCodeHasItsOwnTextInTheFridge) {
    ASSERT_EQ(std::size(kWords), kErrorCodeCount);
    std::set<std::string> texts;
    for (size_t i = 0; i < std::size(kWords); ++i) {
        const Words& row = kWords[i];
        ASSERT_EQ(static_cast<size_t>(row.code), i) << "the rows follow the codes";
        // The fridge's bytes are its code page 932 texts, the box and the tests' fixtures hold them so.
        const std::string said = fridgeText(made(row));
        EXPECT_EQ(said, text::toCp932(row.fridge)) << i;
        EXPECT_FALSE(said.empty()) << i;
        // No two codes may fall back on one text: each says what went wrong.
        EXPECT_TRUE(texts.insert(row.fridge).second) << row.fridge;
    }
}

TEST(FridgeWords, CausesAreSaidInsideOneAnotherAndAnArgumentIsNeverReadAsAPattern) {
    EXPECT_EQ(text::fromCp932(fridgeText(Error(ErrorCode::NotADate, {"%s\x1b[2J"}))),
              "'%s\x1b[2J' は日付ではありません");
    const Error inner(ErrorCode::WhileReading, {"TListColumn.Caption"}, Error(ErrorCode::BadPropertyValue));
    const Error outer(ErrorCode::WhileReading, {"ListView1.Columns"}, inner);
    EXPECT_EQ(
        text::fromCp932(fridgeText(outer)),
        "ListView1.Columns の読み込み中のエラー : TListColumn.Caption の読み込み中のエラー : 不正なプロパティの値です");
    // The core's own text is the code's, for logs, never the fridge's words.
    EXPECT_EQ(std::string(outer.what()),
              "WhileReading(ListView1.Columns): WhileReading(TListColumn.Caption): BadPropertyValue");
}

} // namespace
} // namespace kivak::ui
