#include "Cp932Limit.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "AppServices.h"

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

} // namespace

qsizetype cp932Length(QStringView text) {
    return static_cast<qsizetype>(toCp932(text.toString()).size());
}

Cp932LimitValidator::Cp932LimitValidator(qsizetype maxBytes, QObject* parent)
    : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State Cp932LimitValidator::validate(QString& input, int& pos) const {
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
