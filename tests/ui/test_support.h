#pragma once
// Shared helpers of the ui tests: message boxes that are recorded instead of shown, a fixture that puts the
// program's two files into a fresh temporary directory, and one that drives the food entry dialog.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

#include "core/text/clock.h"
#include "core/text/dates.h"
#include "core/text/text.h"
#include "ui/document/fridge_document.h"
#include "ui/platform/app_services.h"
#include "ui/windows/date_edit.h"
#include "ui/windows/food_entry_dialog.h"
#include "ui/windows/food_list_window.h"

// Failures show Qt texts as text, not as a list of bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << testing::PrintToString(std::string(bytes.constData(), size_t(bytes.size())));
}

namespace kivak::test {

struct RecordedBox {
    enum Kind { Message, ErrorDialog, ExceptionReport };
    Kind kind;
    QString text;
    bool operator==(const RecordedBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RecordedBox& box) {
    static const char* const names[] = {"Message", "ErrorDialog", "ExceptionReport"};
    return out << names[box.kind] << "(\"" << box.text.toStdString() << "\")";
}

// Records every box and returns at once, as if the user had pressed OK straight away. `onShow`, when set,
// runs inside the "modal" call, where a real box would run its nested event loop.
class RecordingDialogs : public ui::Dialogs {
public:
    std::vector<RecordedBox> boxes;
    std::function<void(const RecordedBox&)> onShow;

    void showMessage(const QString& text) override { record(RecordedBox::Message, text); }
    void showErrorDialog(const QString& text, QWidget*) override { record(RecordedBox::ErrorDialog, text); }
    void showExceptionReport(const QString& text) override { record(RecordedBox::ExceptionReport, text); }

    QStringList texts(RecordedBox::Kind kind) const {
        QStringList result;
        for (const RecordedBox& box : boxes)
            if (box.kind == kind) result << box.text;
        return result;
    }
    QStringList messages() const { return texts(RecordedBox::Message); }
    QStringList errorDialogs() const { return texts(RecordedBox::ErrorDialog); }
    QStringList reports() const { return texts(RecordedBox::ExceptionReport); }
    void clear() { boxes.clear(); }

private:
    void record(RecordedBox::Kind kind, const QString& text) {
        boxes.push_back({kind, text});
        if (onShow) onShow(boxes.back());
    }
};

// Installs a RecordingDialogs for each test, undone afterwards, and gives it a fresh folder for the program's files.
class TempDirTest : public testing::Test {
protected:
    QTemporaryDir dir;
    RecordingDialogs recorder;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ui::setDialogsForTests(&recorder);
    }
    void TearDown() override { ui::setDialogsForTests(nullptr); }

    // The folder as the program is given it, with its trailing separator.
    std::string folder() const { return QDir(dir.path()).absolutePath().toStdString() + "/"; }

    // Full path of a file in the temporary directory.
    QString filePath(const QString& name) const { return QDir(dir.path()).filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray readFile(const QString& name) const {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool fileExists(const QString& name) const { return QFile::exists(filePath(name)); }
};

// A window's part found by its object name, as the layouts name them; the test fails where there is none. `window`
// is a widget, a pointer to one or a smart pointer to one.
template <class Part, class Window> Part* part(const Window& window, const char* name) {
    const QObject* parent = nullptr;
    if constexpr (std::is_base_of_v<QObject, Window>)
        parent = &window;
    else
        parent = &*window;
    Part* found = parent->findChild<Part*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// What happens to the program's two files in a folder, in order, as the kernel reports it: "open Kivak.ini" (for
// reading or writing), "write Kivak.ini" (written in place) and "replace Kivak.ini" (a new file renamed over it).
class FileWatch {
public:
    explicit FileWatch(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~FileWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    bool watching() const { return fd_ >= 0; }
    // What happened since the last call.
    QStringList take() {
        QStringList happened;
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (const char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const QString name = event->len ? QString::fromLocal8Bit(event->name) : QString();
                if (name == QLatin1String("Kivak.ini") || name == QLatin1String("Foods.kvk")) {
                    if (event->mask & IN_OPEN) happened << "open " + name;
                    if (event->mask & IN_CLOSE_WRITE) happened << "write " + name;
                    if (event->mask & IN_MOVED_TO) happened << "replace " + name;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        return happened;
    }

private:
    int fd_;
};

// --- The food entry dialog, driven as a user drives it ------------------------------------------------------

using kivak::DateValue;
using kivak::ui::DateEdit;

inline std::string cp932(const char* utf8) {
    return kivak::text::toCp932(utf8);
}

inline QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Types text as the keyboard delivers it, one character per key press (QTest's own typing knows ASCII only).
inline void type(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

inline const QString kErrorNoName = QStringLiteral("食品名が指定されていません｡");

// The dialog's controls, found by their layout names.
struct Controls {
    explicit Controls(ui::FoodEntryDialog* dialog)
        : name(dialog->findChild<QComboBox*>("CBFoodName")), purchase(dialog->findChild<DateEdit*>("DateTimePicker1")),
          hasBestBefore(dialog->findChild<QCheckBox*>("CheckBox1")),
          bestBefore(dialog->findChild<DateEdit*>("DateTimePicker2")), memo(dialog->findChild<QLineEdit*>("EMemo")),
          add(dialog->findChild<QPushButton*>("AddBtn")), close(dialog->findChild<QPushButton*>("CloseBtn")) {}
    QComboBox* name;
    DateEdit* purchase;
    QCheckBox* hasBestBefore;
    DateEdit* bestBefore;
    QLineEdit* memo;
    QPushButton* add;
    QPushButton* close;

    // The name box and the memo in turn, focused and emptied, each with the line edit holding its text.
    void forEachEmptiedTextBox(const std::function<void(QWidget* box, QLineEdit* edit)>& check) const {
        for (QWidget* box : {static_cast<QWidget*>(name), static_cast<QWidget*>(memo)}) {
            SCOPED_TRACE(box->objectName().toStdString());
            QLineEdit* edit = box == name ? name->lineEdit() : memo;
            box->setFocus();
            edit->clear();
            check(box, edit);
        }
    }

    QStringList history() const {
        QStringList items;
        for (int i = 0; i < name->count(); ++i)
            items << name->itemText(i);
        return items;
    }
};

class AddFoodDlgTest : public kivak::test::TempDirTest {
protected:
    // 2024-05-10 08:30 throughout.
    const DateValue kNow = kivak::encodeDate(2024, 5, 10) + 8.5 / 24;
    const DateValue kToday = kivak::encodeDate(2024, 5, 10);
    std::unique_ptr<ui::FridgeDocument> document;
    std::unique_ptr<ui::FoodListWindow> foodList;

    void SetUp() override {
        TempDirTest::SetUp();
        document = std::make_unique<ui::FridgeDocument>(folder(), datesIn("yyyy/mm/dd"));
        foodList = std::make_unique<ui::FoodListWindow>(*document);
    }
    void TearDown() override {
        foodList.reset();
        document.reset();
        TempDirTest::TearDown();
    }

    // Dates written in the format, with the clock at kNow.
    kivak::DateContext datesIn(const std::string& format) const {
        return {kivak::DateFormat(format), std::nullopt, [this] { return kNow; }};
    }

    // Shown and active, as the food list leaves it for the user.
    static void showActive(ui::FoodEntryDialog* dialog) {
        dialog->show();
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    }

    // The program reads the name history as the food list opens an entry dialog, and writes it once the dialog
    // has gone; these stand in for it where a test makes the dialog itself.
    ui::FoodEntryDialog* opened(ui::FoodEntryDialog* dialog) {
        ui::guarded([this] { document->loadNameHistory(); });
        return dialog;
    }
    void closed() {
        ui::guarded([this] { document->saveNameHistory(); });
    }
    // Destroys the dialog as its release after the modal loop does.
    void release(ui::FoodEntryDialog* dialog) {
        dialog->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closed();
    }

    // Runs the dialog's modal loop with `user` acting inside it; returns the loop's result.
    static int runModal(ui::FoodEntryDialog* dialog, std::function<void(Controls&)> user) {
        QTimer::singleShot(0, dialog, [dialog, user] {
            QApplication::setActiveWindow(dialog);
            Controls c(dialog);
            user(c);
        });
        return dialog->exec();
    }

    QStringList foodRow(size_t index) const {
        const kivak::Food& food = document->foods().at(index);
        QStringList row{kivak::ui::fromCp932Bytes(food.name)};
        for (const SmallText* text : {&food.purchaseText, &food.bestBeforeText, &food.memo})
            row << kivak::ui::fromCp932Bytes(*text);
        return row;
    }
};

} // namespace kivak::test
