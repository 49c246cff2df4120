#include "DateEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "AppServices.h"

namespace kivak::ui {

namespace {

// The range of the program's date values that a QDate can hold and a QDateEdit accepts.
const QDate kFirstDate(100, 1, 1);
const QDate kLastDate(9999, 12, 31);

} // namespace

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(qtDisplayFormat(shortDateFormat()));
    setDateRange(kFirstDate, kLastDate);
}

void DateEdit::setDateValue(DateValue value) {
    int year = 0, month = 0, day = 0;
    decodeDate(std::trunc(value), year, month, day);
    setDate(std::clamp(QDate(year, month, day), kFirstDate, kLastDate));
}

DateValue DateEdit::dateValue() const {
    const QDate d = date();
    return encodeDate(d.year(), d.month(), d.day());
}

void DateEdit::showCalendar() {
    if (!isEnabled() || isReadOnly()) return;
    // QDateEdit opens its calendar only from a press on its arrow; the keyboard gets the same way in.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QPoint arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
    const QPointF local(arrow);
    const QPointF global(mapToGlobal(arrow));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
    // The keys that drop a calendar down in a desktop date picker.
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if ((event->key() == Qt::Key_F4 && !(event->modifiers() & Qt::AltModifier)) || altDown) {
        showCalendar();
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

bool DateEdit::focusNextPrevChild(bool next) {
    return QAbstractSpinBox::focusNextPrevChild(next);
}

QString DateEdit::qtDisplayFormat(std::string_view format) {
    QString out;
    std::string literal; // code page 932 bytes, like the format
    auto flushLiteral = [&] {
        if (literal.empty()) return;
        QString text = fromCp932(literal);
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        out += QLatin1Char('\'') + text + QLatin1Char('\'');
        literal.clear();
    };
    for (size_t i = 0; i < format.size();) {
        const auto byte = static_cast<unsigned char>(format[i]);
        if (((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) && i + 1 < format.size()) {
            // A double-byte character, whose trail byte may look like a field letter.
            literal += format.substr(i, 2);
            i += 2;
            continue;
        }
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        if (letter != 'd' && letter != 'm' && letter != 'y') {
            literal += format[i++];
            continue;
        }
        size_t run = 1;
        while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == letter)
            ++run;
        i += run;
        flushLiteral();
        if (letter == 'd')
            out += run >= 2 ? QStringLiteral("dd") : QStringLiteral("d");
        else if (letter == 'm')
            out += run >= 2 ? QStringLiteral("MM") : QStringLiteral("M");
        else
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    }
    flushLiteral();
    return out;
}

} // namespace kivak::ui
