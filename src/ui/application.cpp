#include "application.h"

#include <QApplication>
#include <optional>

#include "AppServices.h"
#include "Platform.h"
#include "food_list_window.h"
#include "fridge_document.h"
#include "fridge_window.h"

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

} // namespace

int runApplication(int argc, char** argv) {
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

    FridgeDocument document;
    std::optional<FridgeWindow> fridge;
    std::optional<FoodListWindow> foodList;
    std::optional<TerminationSignals> terminationSignals;
    bool saving = false;
    try {
        fridge.emplace(document);
        foodList.emplace(document);
        quitFilter.onQuit = [&] { fridge->setEnding(); };
        QObject::connect(&*fridge, &FridgeWindow::foodListRequested, &*foodList, [&] { foodList->showModal(); });

        onSessionEnd(&*fridge, [&] { return fridge->saveForSessionEnd(); });
        // A signal is the session's end as Linux often delivers it: save the same way, then quit.
        terminationSignals.emplace();
        QObject::connect(&*terminationSignals, &TerminationSignals::received, &*fridge, [&](int) {
            if (saving) return;
            saving = true;
            const bool saved = fridge->saveForSessionEnd();
            saving = false;
            if (saved) QCoreApplication::quit();
        });

        fridge->show();
        app.exec();
    } catch (...) {
        reportCurrentException();
    }
    quitFilter.onQuit = {};
    // The food list goes first: its destruction writes the food store once more.
    foodList.reset();
    fridge.reset();
    return 0;
}

} // namespace kivak::ui
