#include "ui/platform/app_services.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/text/error.h"
#include "core/text/text.h"
#include "ui/platform/failure_words.h"
#include "ui/platform/window_manager.h"

namespace kivak::ui {

QString fromCp932Bytes(std::string_view cp932) {
    std::u16string wide = text::cp932ToUtf16(cp932);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string toCp932Bytes(const QString& text) {
    return text::utf16ToCp932(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

namespace {

// A box without an owner stands in the middle of the screen. Its size is final only once it is being shown,
// so it is placed then, before it is mapped.
const QScreen* parentScreen(const QWidget& widget) {
    return widget.parentWidget() ? widget.parentWidget()->screen() : QGuiApplication::primaryScreen();
}

class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        centre();
    }

private:
    void centre() {
        if (parentWidget()) return;
        // The window's frame, where the platform knows it already, is part of the box that stands in the middle.
        const QSize whole = frameGeometry().size();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->geometry().center() - QPoint(whole.width() / 2, whole.height() / 2));
    }
};

// Qt wraps a box's text once it is wider than half the screen or 500 pixels; the program's boxes keep each line
// whole, as long as the line fits on the screen.
void keepLinesWhole(QMessageBox& box, const QString& text) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const QScreen* screen = parentScreen(box);
    const int limit = screen ? screen->availableGeometry().width() * 3 / 4 : widest;
    // One pixel more than the advance: a line exactly as wide as the label may still be broken.
    label->setMinimumWidth(std::min(widest + 1, limit));
}

int runBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent) {
    CentredMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setTextFormat(Qt::PlainText);
    offerOnlyClose(&box);
    keepLinesWhole(box, text);
    return box.exec();
}

class RealDialogs : public Dialogs {
public:
    void showMessage(const QString& text) override { runBox(QMessageBox::NoIcon, kApplicationTitle, text, nullptr); }
    void showErrorDialog(const QString& text, QWidget* parent) override {
        runBox(QMessageBox::Critical, QStringLiteral("エラー"), text, parent);
    }
    void showExceptionReport(const QString& text) override {
        runBox(QMessageBox::Critical, kApplicationTitle, text, nullptr);
    }
};

class TextOnlyDialogs : public Dialogs {
public:
    void showMessage(const QString& text) override { tell(text); }
    void showErrorDialog(const QString& text, QWidget*) override { tell(text); }
    void showExceptionReport(const QString& text) override { tell(text); }

private:
    static void tell(const QString& text) {
        std::fprintf(stderr, "Zumelto: %s\n", text.toStdString().c_str());
        std::fflush(stderr);
    }
};

Dialogs* testDialogs = nullptr;

std::function<bool()>& boxesHeldBackWhile() {
    static std::function<bool()> heldBack;
    return heldBack;
}

} // namespace

Dialogs& dialogs() {
    static RealDialogs real;
    static TextOnlyDialogs textOnly;
    if (boxesHeldBack()) return textOnly;
    return testDialogs ? *testDialogs : real;
}

void holdBackBoxesWhile(std::function<bool()> heldBack) {
    boxesHeldBackWhile() = std::move(heldBack);
}

bool boxesHeldBack() {
    const std::function<bool()>& heldBack = boxesHeldBackWhile();
    return heldBack && heldBack();
}

void setDialogsForTests(Dialogs* replacement) {
    testDialogs = replacement;
}

QString exceptionReportText(const std::string& cp932Message) {
    std::string shown = cp932Message;
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > static_cast<unsigned char>('.')) shown += '.';
    return fromCp932Bytes(shown);
}

std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& e) {
        return fridgeText(e);
    } catch (const std::bad_alloc&) {
        return text::toCp932("メモリが不足しています");
    } catch (const std::exception& e) {
        // Messages of the standard library are ASCII, which code page 932 holds unchanged.
        return e.what();
    }
}

void reportCurrentException() {
    try {
        throw;
    } catch (const Abort&) {
    } catch (const std::exception&) {
        dialogs().showExceptionReport(exceptionReportText(failureText(std::current_exception())));
    }
}

} // namespace kivak::ui
