#pragma once
// Shared helpers of the ui tests: message boxes that are recorded instead of shown, and a fixture that
// puts the program's two files into a fresh temporary directory.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "AppServices.h"
#include "core/paths.h"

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

// Installs a RecordingDialogs and a fresh executable directory for each test; both are undone afterwards.
class TempDirTest : public testing::Test {
protected:
    QTemporaryDir dir;
    RecordingDialogs recorder;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setExecutableDirectoryForTests(QDir(dir.path()).absolutePath().toStdString() + "/");
        ui::setDialogsForTests(&recorder);
    }
    void TearDown() override {
        ui::setDialogsForTests(nullptr);
        setExecutableDirectoryForTests({});
    }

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

} // namespace kivak::test
