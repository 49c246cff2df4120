#include "core/text/error.h"

#include <array>

#include "core/text/text.h"

namespace kivak {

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

// Each pattern converted once: a failure thrown per food or per byte would otherwise convert it every time.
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

std::string filledPattern(std::string_view pattern, const std::vector<std::string_view>& pieces) {
    std::string result;
    result.reserve(pattern.size());
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Code page 932 holds '%' in no second byte, so this finds no "%s" inside a Japanese character.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            if (next < pieces.size()) result += pieces[next++];
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

std::string fridgeText(ErrorCode code, const std::vector<std::string>& args, const Error* cause) {
    std::vector<std::string_view> pieces(args.begin(), args.end());
    if (cause) pieces.push_back(cause->what());
    return filledPattern(cp932Pattern(code), pieces);
}

Error::Error(ErrorCode code, std::vector<std::string> args)
    : std::runtime_error(fridgeText(code, args)), code_(code), args_(std::move(args)) {}

Error::Error(ErrorCode code, std::vector<std::string> args, const Error& cause)
    : std::runtime_error(fridgeText(code, args, &cause)), code_(code), args_(std::move(args)),
      cause_(std::make_shared<const Error>(cause)) {}

std::string message(std::string_view utf8Pattern, std::string_view cp932Argument) {
    std::string result = text::toCp932(utf8Pattern);
    if (auto at = result.find("%s"); at != std::string::npos) result.replace(at, 2, cp932Argument);
    return result;
}

} // namespace kivak
