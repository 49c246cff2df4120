#pragma once
// Text boxes whose texts end up in code page 932 files hold at most so many bytes of code page 932, so
// that nothing is cut when the texts are saved.
#include <QValidator>

class QComboBox;
class QLineEdit;

namespace kivak::ui {

// Bytes the text takes in code page 932 as stored (a character it cannot hold counts as the one byte of "?").
qsizetype cp932Length(QStringView text);

// Drops the characters code page 932 cannot hold (an emoji, "é"), then accepts any text within the limit. A longer one
// is cut back by dropping the characters just before the cursor, i.e. the ones just typed, pasted or dropped, so what
// stood there before stays whole.
class Cp932LimitValidator : public QValidator {
    Q_OBJECT
public:
    Cp932LimitValidator(qsizetype maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    qsizetype maxBytes_;
};

void limitToCp932Bytes(QLineEdit* edit, qsizetype maxBytes);
void limitToCp932Bytes(QComboBox* box, qsizetype maxBytes);

} // namespace kivak::ui
