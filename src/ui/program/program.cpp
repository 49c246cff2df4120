#include "ui/program/program.h"

#include <QApplication>
#include <cstdio>
#include <optional>
#include <string>

#include "ui/platform/app_services.h"
#include "core/paths.h"
#include "ui/platform/desktop.h"
#include "ui/platform/ending.h"
#include "ui/windows/food_list_window.h"
#include "ui/document/fridge_document.h"
#include "ui/windows/fridge_window.h"
#include "ui/platform/instance_lock.h"

namespace kivak::ui {

namespace {

// The loop ends on a quit request without Qt's closing of every window first: closing the fridge saves, and a
// request that comes after the program has saved (the end of the desktop session) must not save again. Modal
// loops end with it.
class QuitEndsTheLoop : public QObject {
public:
    using QObject::QObject;
    std::function<void()> onQuit;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qApp || event->type() != QEvent::Quit) return false;
        if (onQuit) onQuit();
        QCoreApplication::exit(0);
        return true;
    }
};

void tell(const std::string& line) {
    std::fprintf(stderr, "Zumelto: %s\n", line.c_str());
    std::fflush(stderr);
}

// Until the loop runs, the files may not all have been read, so a signal then ends the program at once and
// writes nothing. Once the program is ending, nothing more is saved by these paths.
enum class Phase { StartingUp, Running, Ending };

} // namespace

int runApplication(int argc, char** argv) {
    catchTerminationSignals();
    InstanceLock lock(executableDirectory());
    if (!lock.held()) {
        // Another fridge keeps these files: it comes to the front, and this start touches nothing.
        tell(lock.askHolderToShow() ? "この冷蔵庫はもう動いています｡" : "この場所の冷蔵庫はもう動いています｡");
        return 0;
    }

    preferXcbOnXWayland(argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(kApplicationTitle);
    // The display name follows the application name ("Zumelto"). Setting it explicitly would make Qt append
    // " — Zumelto" to every window title on X11, and the titles are the program's own texts.
    QGuiApplication::setDesktopFileName(QStringLiteral("kivak"));
    QApplication::setWindowIcon(applicationIcon());
    installFontSubstitutes();
    installQtTranslation();
    QuitEndsTheLoop quitFilter;
    app.installEventFilter(&quitFilter);

    Phase phase = Phase::StartingUp;
    bool boxesAllowed = true;
    TerminationSignals terminationSignals;

    FridgeDocument document;
    QObject::connect(&document, &FridgeDocument::storeSetAside, &app, [&boxesAllowed](const QString& path) {
        const QString text = QStringLiteral("食品ﾌｧｲﾙを読み込めなかったので､元のﾌｧｲﾙを次の名前で残しました｡\n") + path;
        if (boxesAllowed)
            dialogs().showMessage(text);
        else
            tell(text.toStdString());
    });

    std::optional<FridgeWindow> fridge;
    // Made when it is first opened: its widgets cost start-up time and memory that a fridge whose list stays
    // closed never needs. The store is read at start-up all the same, where the window's making would read it.
    std::optional<FoodListWindow> foodList;
    // Where no box can be answered (a signal, the display gone): saved, or else written where it is safe.
    // Returns whether the files were saved where they belong.
    auto saveOrRescue = [&]() -> bool {
        phase = Phase::Ending;
        boxesAllowed = false;
        fridge->setEnding();
        try {
            fridge->saveAll();
            return true;
        } catch (const std::exception& failure) {
            tell(std::string("保存できませんでした: ") + fromCp932(failure.what()).toStdString());
        }
        try {
            tell("保存する内容を " + document.rescue() + " に書き出しました｡");
        } catch (const std::exception& failure) {
            tell(std::string("書き出せませんでした: ") + fromCp932(failure.what()).toStdString());
        }
        return false;
    };
    // A signal is the session's end as Linux often delivers it: saved as then, but a failure cannot wait for
    // anyone to read a box.
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app, [&](int signalNumber) {
        switch (phase) {
        case Phase::StartingUp:
            dieOf(signalNumber);
        case Phase::Running:
            if (!saveOrRescue()) std::_Exit(1);
            QCoreApplication::quit();
            break;
        case Phase::Ending:
            break;
        }
    });

    try {
        fridge.emplace(document);
        guarded([&] { document.loadFoods(); });
        quitFilter.onQuit = [&] { fridge->setEnding(); };
        QObject::connect(&*fridge, &FridgeWindow::foodListRequested, &*fridge, [&] {
            if (!foodList) foodList.emplace(document);
            foodList->showModal();
        });
        QObject::connect(&lock, &InstanceLock::showRequested, &*fridge, [&] {
            QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &*fridge;
            front->show();
            front->raise();
            front->activateWindow();
        });
        lock.listen();

        onSessionEnd(&*fridge, [&] { return fridge->saveForSessionEnd(); });

        fridge->show();
        phase = Phase::Running;
        // The display or the session manager going away ends the process through exit(), from inside a library.
        AbruptExitGuard abruptExit([&] {
            if (phase != Phase::Running) return;
            tell("画面との接続が切れたので保存して終了します｡");
            saveOrRescue();
        });
        app.exec();
    } catch (...) {
        reportCurrentException();
    }
    phase = Phase::Ending;
    quitFilter.onQuit = {};
    // The food list goes first: its destruction writes the food store once more (and so does the program for
    // a list that was never opened).
    if (foodList)
        foodList.reset();
    else if (fridge)
        guarded([&] { document.saveFoods(); });
    fridge.reset();
    return 0;
}

} // namespace kivak::ui
