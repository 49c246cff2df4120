// The ui tests run real widgets on the offscreen platform, one QApplication for all of them.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Qt picks its translations by LANGUAGE before the locale; the tests' texts are those of the locale alone.
    qunsetenv("LANGUAGE");
    // Qt's file dialog keeps its state in the user's config folder; the tests' dialogs keep theirs to themselves.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
