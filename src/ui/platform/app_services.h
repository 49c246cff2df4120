#pragma once
// What the windows need of an application object: the title, message boxes behind one interface that
// tests can record and answer, and the standard report of an exception that escaped a handler.
#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class QWidget;

namespace kivak::ui {

inline const QString kApplicationTitle = QStringLiteral("Zumelto");

// Code page 932 bytes, as the core keeps its texts, <-> QString at the ui's edge; an unencodable character becomes "?".
QString fromCp932Bytes(std::string_view cp932);
std::string toCp932Bytes(const QString& text);

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The plain message box: caption "Zumelto", no icon, one OK, centred on the screen; modal.
    virtual void showMessage(const QString& text) = 0;
    // The framework's error message dialog: titled "エラー", error icon, one OK; modal.
    virtual void showErrorDialog(const QString& text, QWidget* parent) = 0;
    // The standard exception report: caption "Zumelto", error icon, one OK; the text is already final.
    virtual void showExceptionReport(const QString& text) = 0;
};

// The real boxes unless a test has installed a recorder, and none at all while boxes are held back.
Dialogs& dialogs();
void setDialogsForTests(Dialogs* replacement); // nullptr restores the real ones
// Once the program is ending nobody is there to answer a box: while `heldBack` says so, a box's text goes to the
// standard error stream and the call returns at once. The program gives its own phase for as long as it lives
// (empty: never held back); any thread may ask.
void holdBackBoxesWhile(std::function<bool()> heldBack);
bool boxesHeldBack();

// The report's text: the message plus "." when it is not empty and its last byte (code page 932) sorts
// after "." in byte order.
QString exceptionReportText(const std::string& cp932Message);

// The fridge's words for a failure, code page 932: what its boxes and its lines on standard error say. The one
// place a failure becomes text.
std::string failureText(const std::exception_ptr& failure);

// Shows a caught exception with the standard report (an Abort stays silent). Call only inside a catch.
void reportCurrentException();

// Runs a handler body so that no exception crosses Qt's event dispatch: whatever escapes is reported and
// the program goes on. Returns false when something was reported.
template <class Body> bool guarded(Body&& body) {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

} // namespace kivak::ui
