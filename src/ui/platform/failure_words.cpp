#include "ui/platform/failure_words.h"

#include <array>
#include <string_view>
#include <vector>

#include "core/text/error.h"
#include "core/text/text.h"

namespace kivak::ui {

namespace {

// The fridge's words for each code, in the code's order; the program's own texts, shown exactly.
constexpr std::array<std::string_view, kErrorCodeCount> kFridgeTexts = {
    "'%s' は整数ではありません",
    "'%s' は日付ではありません",
    "ストリームからの読み込みエラー",
    "ストリームへの書き込みエラー",
    "不正なストリーム フォーマット",
    "不正なプロパティの値です",
    "プロパティが存在しません",
    "不正なプロパティのパスです",
    "ストリームからの ImageList データの読み込みに失敗しました",
    "ストリームへの ImageList データの書き込みに失敗しました",
    "アイコンイメージが不正です",
    "ファイル %s は開けません",
    "ファイル %s を作成できません",
    "ﾌｫﾙﾀﾞ %s は起動したときのﾌｫﾙﾀﾞではありません",
    "%s の読み込み中のエラー : %s",
    "%s\nこれはﾌｧｲﾙではないので､読みも書き込みもしません",
    "%s\nこのﾘﾝｸの先にはﾌｧｲﾙがないので､読みも書き込みもしません",
    // The fridge itself never writes through the store's check (the command does), but says these all the same.
    "食品ﾘｽﾄが大きすぎて冷蔵庫では読み込めません",
    "書き込む食品ﾘｽﾄを冷蔵庫が読み込めません: %s",
    "%s が書き込んだとおりには読み込めません",
};

// Each pattern converted once: a list that fails on many foods would otherwise convert it every time.
const std::string& cp932Pattern(ErrorCode code) {
    static const std::array<std::string, kErrorCodeCount> converted = [] {
        std::array<std::string, kErrorCodeCount> result;
        for (size_t i = 0; i < kErrorCodeCount; ++i)
            result[i] = text::toCp932(kFridgeTexts[i]);
        return result;
    }();
    return converted[static_cast<size_t>(code)];
}

} // namespace

std::string fridgeText(const Error& failure) {
    std::vector<std::string_view> pieces(failure.args().begin(), failure.args().end());
    std::string cause;
    if (failure.cause()) {
        cause = fridgeText(*failure.cause());
        pieces.push_back(cause);
    }
    return filledPattern(cp932Pattern(failure.code()), pieces);
}

} // namespace kivak::ui
