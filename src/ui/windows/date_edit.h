#pragma once
// A date picker: a QDateEdit with its calendar drop-down, showing the user's short date format and
// exchanging the program's date values.
#include <QDateEdit>
#include <string_view>

#include "core/text/dates.h"

namespace kivak::ui {

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    // Shows "m/d/yyyy" until told the user's format.
    explicit DateEdit(QWidget* parent = nullptr);

    // Shows dates in the format and takes its literals as separators to move on by.
    void setShortDateFormat(const DateFormat& format);

    // The day of the value (truncated toward zero); the picker keeps no time of day.
    void setDateValue(DateValue value);
    DateValue dateValue() const;

    // Drops the calendar down, as a click on the arrow does.
    void showCalendar();

    // The short date format (letters d, m, y in runs, anything else literal) in Qt's format letters.
    static QString qtDisplayFormat(std::string_view shortDateFormat);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void stepBy(int steps) override;
    // Tab leaves the picker, as in any dialog; the arrow keys move between day, month and year.
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Left, Right and the typed date separator go from field to field rather than from character to character.
    bool moveBetweenFields(const QKeyEvent* event);

    QString separators_;          // the short date format's literal characters
    bool movedOnByDigit_ = false; // the last key was a digit that filled its field and moved on
};

} // namespace kivak::ui
