#include "ui/widgets/cp932_limit.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "core/text/text.h"
#include "ui/platform/app_services.h"

namespace kivak::ui {

namespace {

// The longest beginning of the text that fits the budget, never splitting a surrogate pair. Binary search
// over whole conversions keeps a long paste cheap.
qsizetype longestFittingPrefix(QStringView text, qsizetype budget) {
    qsizetype low = 0, high = text.size();
    while (low < high) {
        const qsizetype middle = low + (high - low + 1) / 2;
        if (cp932Length(text.first(middle)) <= budget)
            low = middle;
        else
            high = middle - 1;
    }
    if (low > 0 && low < text.size() && text[low - 1].isHighSurrogate() && text[low].isLowSurrogate()) --low;
    return low;
}

bool cp932CanHold(QStringView text) {
    return text::cp932CanHold(std::u16string_view(text.utf16(), static_cast<size_t>(text.size())));
}

// Appends the characters of the piece that code page 932 holds. Halving only the pieces that hold something
// else keeps a long paste with a few such characters cheap.
void appendHeldCharacters(QStringView piece, QString& out) {
    if (piece.isEmpty()) return;
    if (cp932CanHold(piece)) {
        out += piece;
        return;
    }
    const bool onePair = piece.size() == 2 && piece[0].isHighSurrogate() && piece[1].isLowSurrogate();
    if (piece.size() == 1 || onePair) return;
    qsizetype middle = piece.size() / 2;
    if (piece[middle - 1].isHighSurrogate() && piece[middle].isLowSurrogate()) --middle;
    if (middle == 0) middle = 2;
    appendHeldCharacters(piece.first(middle), out);
    appendHeldCharacters(piece.sliced(middle), out);
}

// What cannot be stored is refused where it is typed, so the text on screen is the text saved.
void dropCharactersNotHeld(QString& input, int& pos) {
    if (cp932CanHold(input)) return;
    pos = std::clamp(pos, 0, static_cast<int>(input.size()));
    QString held;
    held.reserve(input.size());
    appendHeldCharacters(QStringView(input).first(pos), held);
    const auto heldPos = static_cast<int>(held.size());
    appendHeldCharacters(QStringView(input).sliced(pos), held);
    input = held;
    pos = heldPos;
}

} // namespace

qsizetype cp932Length(QStringView text) {
    return static_cast<qsizetype>(toCp932Bytes(text.toString()).size());
}

Cp932LimitValidator::Cp932LimitValidator(qsizetype maxBytes, QObject* parent)
    : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State Cp932LimitValidator::validate(QString& input, int& pos) const {
    dropCharactersNotHeld(input, pos);
    if (cp932Length(input) <= maxBytes_) return Acceptable;
    pos = std::clamp(pos, 0, static_cast<int>(input.size()));
    const qsizetype tailBytes = cp932Length(QStringView(input).sliced(pos));
    if (tailBytes > maxBytes_) {
        // Only a text put in from outside can be too long behind the cursor: its beginning stays.
        input.truncate(longestFittingPrefix(input, maxBytes_));
        pos = std::min(pos, static_cast<int>(input.size()));
        return Acceptable;
    }
    const qsizetype cut = longestFittingPrefix(QStringView(input).first(pos), maxBytes_ - tailBytes);
    input.remove(cut, pos - cut);
    pos = static_cast<int>(cut);
    return Acceptable;
}

void limitToCp932Bytes(QLineEdit* edit, qsizetype maxBytes) {
    edit->setValidator(new Cp932LimitValidator(maxBytes, edit));
}

void limitToCp932Bytes(QComboBox* box, qsizetype maxBytes) {
    // The combo box hands the validator on to its line edit.
    box->setValidator(new Cp932LimitValidator(maxBytes, box));
}

} // namespace kivak::ui
