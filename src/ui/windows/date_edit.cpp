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
    setDisplayFormat(qtDisplayFormat(shortDateFormat()));
    setDateRange(kFirstDate, kLastDate);
    // Up on December or on the month's last day goes round to the field's first value, and Down on its first to
    // its last, within the field, as a desktop date picker steps.
    setWrapping(true);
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
            QString text = fromCp932(part.text);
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
