#include "ui/windows/date_edit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <cmath>

#include "ui/platform/app_services.h"

namespace kivak::ui {

namespace {

// The dates the program keeps: any value below 0.0 (30 December 1899) means "no date", so an earlier day
// offered here would be lost on the way to the food list.
const QDate kFirstDate(1899, 12, 30);
const QDate kLastDate(9999, 12, 31);

} // namespace

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setShortDateFormat(DateFormat::fallback());
    setDateRange(kFirstDate, kLastDate);
    // Up on December or on the month's last day goes round to the field's first value, and Down on its first to
    // its last, within the field, as a desktop date picker steps.
    setWrapping(true);
}

void DateEdit::setShortDateFormat(const DateFormat& format) {
    setDisplayFormat(qtDisplayFormat(format.text()));
    separators_.clear();
    for (const DateFormatPart& part : format.parts())
        if (part.kind == DateFormatPart::Literal) separators_ += fromCp932Bytes(part.text).remove(QLatin1Char(' '));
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
    if (moveBetweenFields(event)) {
        event->accept();
        return;
    }
    // A digit that fills a field moves on to the next by itself (the date edit's own way); the separator typed
    // right after it then only confirms that move, so that a whole date typed with its separators lands field by
    // field.
    const int field = currentSectionIndex();
    const bool digit = event->text().size() == 1 && event->text().at(0).isDigit();
    QDateEdit::keyPressEvent(event);
    movedOnByDigit_ = digit && currentSectionIndex() != field;
}

void DateEdit::focusInEvent(QFocusEvent* event) {
    movedOnByDigit_ = false;
    QDateEdit::focusInEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent* event) {
    // A click picks a field itself.
    movedOnByDigit_ = false;
    QDateEdit::mousePressEvent(event);
}

bool DateEdit::moveBetweenFields(const QKeyEvent* event) {
    const int fields = sectionCount();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (fields == 0) return false;
    const int field = currentSectionIndex();
    int next = -1;
    // Left and Right go round the fields, as in a desktop date picker.
    if (event->key() == Qt::Key_Left && modifiers == Qt::NoModifier)
        next = (field + fields - 1) % fields;
    else if (event->key() == Qt::Key_Right && modifiers == Qt::NoModifier)
        next = (field + 1) % fields;
    // The date separator typed ends a field, as it does where dates are typed whole (Shift being part of some
    // layouts' separator); after the last field there is nowhere to go.
    else if ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier && event->text().size() == 1 &&
             separators_.contains(event->text()))
        next = movedOnByDigit_ ? field : std::min(field + 1, fields - 1);
    if (next < 0) return false;
    movedOnByDigit_ = false;
    setCurrentSectionIndex(next);
    setSelectedSection(currentSection());
    return true;
}

void DateEdit::stepBy(int steps) {
    // The year stops at the first and last years kept, as it always did.
    if (currentSection() != YearSection) {
        QDateEdit::stepBy(steps);
        return;
    }
    setWrapping(false);
    QDateEdit::stepBy(steps);
    setWrapping(true);
}

bool DateEdit::focusNextPrevChild(bool next) {
    return QAbstractSpinBox::focusNextPrevChild(next);
}

QString DateEdit::qtDisplayFormat(std::string_view format) {
    QString out;
    for (const DateFormatPart& part : parseShortDateFormat(format)) {
        switch (part.kind) {
        case DateFormatPart::Literal: {
            QString text = fromCp932Bytes(part.text);
            text.replace(QLatin1Char('\''), QStringLiteral("''"));
            out += QLatin1Char('\'') + text + QLatin1Char('\'');
            break;
        }
        case DateFormatPart::Day:
            out += part.width >= 2 ? QStringLiteral("dd") : QStringLiteral("d");
            break;
        case DateFormatPart::Month:
            out += part.width >= 2 ? QStringLiteral("MM") : QStringLiteral("M");
            break;
        case DateFormatPart::Year:
            out += part.width <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        }
    }
    return out;
}

} // namespace kivak::ui
