#include "ui/program/program.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/stat.h>
#include <thread>

#include "core/system/files.h"
#include "core/system/folder_lock.h"
#include "core/system/paths.h"
#include "ui/document/autosaver.h"
#include "ui/document/fridge_document.h"
#include "ui/platform/app_services.h"
#include "ui/platform/display.h"
#include "ui/platform/ending.h"
#include "ui/platform/instance_lock.h"
#include "ui/platform/look.h"
#include "ui/platform/window_manager.h"
#include "ui/windows/food_list_window.h"
#include "ui/windows/fridge_window.h"

namespace kivak::ui {

namespace {

// When the store is read at the latest, painted or not.
constexpr std::chrono::milliseconds kLatestReading{500};
// How long a start waits, in steps of 100 ms, for an import that holds the store to end.
constexpr int kImportWaitSteps = 100;

void tell(const std::string& line) {
    std::fprintf(stderr, "Zumelto: %s\n", line.c_str());
    std::fflush(stderr);
}

// The session manager's "die" reaches the program as a quit request; so would any other. It is an ending like
// a signal: the program saves without asking anyone, and Qt's closing of every window first is not wanted.
class QuitRequests : public QObject {
public:
    QuitRequests(Program& program, QObject* parent) : QObject(parent), program_(program) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qApp || event->type() != QEvent::Quit) return false;
        // A quit while the store is being read waits for it, so that the ending has the foods to save.
        program_.waitForFoods();
        if (program_.phase() == Program::Phase::Running)
            program_.endWithoutBoxes("終了を求められたので保存して終了します｡");
        return true;
    }

private:
    Program& program_;
};

} // namespace

Program::Program(std::function<std::string()> folder, std::unique_ptr<InstanceLock> lock, DateContext dates)
    : lock_(std::move(lock)), signals_(std::make_unique<TerminationSignals>()),
      document_(std::make_unique<FridgeDocument>(std::move(folder), std::move(dates))) {
    holdBackBoxesWhile([this] { return phase_ == Phase::Ending; });
    qApp->installEventFilter(new QuitRequests(*this, this));
    connect(signals_.get(), &TerminationSignals::received, this, &Program::signalReceived);
    // Said from whichever thread saves: the ending may run on another.
    connect(document_.get(), &FridgeDocument::storeSetAside, this, &Program::storeSetAside, Qt::DirectConnection);
    connect(document_.get(), &FridgeDocument::settingsSetAside, this, &Program::settingsSetAside, Qt::DirectConnection);
    connect(document_.get(), &FridgeDocument::storeRead, this, &Program::waitForFoods);
    // Every save checks first that the folder is still the one locked at the start: one deleted and made anew
    // meanwhile may hold another's import, and this fridge's list then goes to the rescue folder instead.
    document_->setSaveCheck([lock = lock_.get()](const std::string& file) { lock->checkSaveInto(file); });

    guarded([this] { document_->loadSettings(); });
    fridge_ = std::make_unique<FridgeWindow>(*document_);
    connect(fridge_.get(), &FridgeWindow::foodListRequested, this, &Program::openFoodList);
    connect(fridge_.get(), &FridgeWindow::exitRequested, this, &Program::endFromMenu);
    connect(lock_.get(), &InstanceLock::showRequested, fridge_.get(), [this] { bringToFront(fridge_.get()); });
    lock_->listen();
    onSessionEnd(this, [this] { return saveForSessionEnd(); });
}

Program::~Program() {
    abruptExit_.reset();
    autosaver_.reset();
    foodList_.reset();
    fridge_.reset();
    holdBackBoxesWhile({});
}

void Program::start() {
    // The store is read and parsed on a thread of its own once the fridge is on the screen, so that a large
    // store takes nothing from its first paint; should no paint come, it is read all the same a little later.
    auto startReading = [this] { document_->startLoadingFoods(); };
    connect(
        fridge_.get(), &FridgeWindow::shownOnScreen, this,
        [this, startReading] { QTimer::singleShot(0, this, startReading); }, Qt::SingleShotConnection);
    QTimer::singleShot(kLatestReading, this, startReading);
    fridge_->show();
    // The display or the session manager going away ends the process through exit(), from inside a library,
    // and Wayland's reader thread may be the one that finds out.
    abruptExit_ = std::make_unique<AbruptExitGuard>([this] {
        if (!beginEnding()) return;
        tell("画面との接続が切れたので保存して終了します｡");
        if (!saveOrRescue()) std::_Exit(1);
    });
}

int Program::run() {
    start();
    looping_ = true;
    return QApplication::exec();
}

void Program::waitForFoods() {
    if (phase_ != Phase::StartingUp || reportingLoadFailure_) return;
    std::exception_ptr failure;
    try {
        document_->finishLoadingFoods();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Still starting up while the user reads it: a signal ends the program at once, as before the reading,
        // and the other ways out wait until the box is answered.
        reportingLoadFailure_ = true;
        guarded([&] { std::rethrow_exception(failure); });
        reportingLoadFailure_ = false;
    }
    // Made before the phase says Running, which another thread's ending reads.
    autosaver_ = std::make_unique<Autosaver>(*document_);
    // A first start's files are written by its ending, whichever it is: the one from another thread writes only
    // snapshots. What is missing is small then (no store means no foods), so it is kept from the start.
    const auto missing = [](const std::string& path) {
        struct stat entry {};
        return ::lstat(path.c_str(), &entry) != 0 && errno == ENOENT;
    };
    autosaver_->keepUnwritten(!failure && missing(document_->storePath()), missing(document_->settingsPath()));
    phase_ = Phase::Running;
    fridge_->foodsArrived();
}

void Program::endTheLoop() {
    // Outside exec() the request would stay behind and end the next modal loop before it began.
    if (looping_) QCoreApplication::exit(0);
}

void Program::openFoodList() {
    waitForFoods();
    if (!foodList_) {
        foodList_ = std::make_unique<FoodListWindow>(*document_);
        // The name history is read as each entry dialog opens and written as it goes, never from the dialog itself.
        connect(foodList_.get(), &FoodListWindow::entryDialogOpened, this,
                [this] { guarded([this] { document_->loadNameHistory(); }); });
        connect(foodList_.get(), &FoodListWindow::entryDialogClosed, this, [this] {
            // Ending, the history went with the ending's save.
            if (phase_ == Phase::Running) guarded([this] { document_->saveNameHistory(); });
        });
    }
    foodList_->showModal();
}

void Program::storeSetAside(const QString& path) {
    // Said from whichever thread saves, also while ending: the box then goes to the standard error stream.
    dialogs().showMessage(QStringLiteral("食品ﾌｧｲﾙを読み込めなかったので､元のﾌｧｲﾙを次の名前で残しました｡\n") + path);
}

void Program::settingsSetAside(const QString& path) {
    dialogs().showMessage(QStringLiteral("設定ﾌｧｲﾙを読み込めなかったので､元のﾌｧｲﾙを次の名前で残しました｡\n") + path);
}

void Program::signalReceived(int signalNumber) {
    switch (phase_) {
    case Phase::StartingUp:
        // Once the fridge is up, the store being read is finished first (its reading is bounded) and the ending is
        // then the usual one. While a box of the start is open, or when the store did not read, the program ends at
        // once, writing nothing it has not read.
        if (!looping_ || reportingLoadFailure_) dieOf(signalNumber);
        try {
            document_->finishLoadingFoods();
        } catch (...) {
            dieOf(signalNumber);
        }
        autosaver_ = std::make_unique<Autosaver>(*document_);
        phase_ = Phase::Running;
        endWithoutBoxes({});
        break;
    case Phase::Running:
        // The session's end as Linux often delivers it: saved as then, but nobody waits to read a box.
        endWithoutBoxes({});
        break;
    case Phase::Ending:
        break;
    }
}

bool Program::beginEnding() {
    Phase running = Phase::Running;
    if (!phase_.compare_exchange_strong(running, Phase::Ending)) return false;
    return true;
}

bool Program::saveAllNow(bool reported) {
    if (autosaver_) autosaver_->settle();
    const bool saved = reported ? guarded([this] { document_->saveAll(); }) : (document_->saveAll(), true);
    if (saved && autosaver_) autosaver_->allSaved();
    return saved;
}

bool Program::saveOrRescue() {
    const bool here = QThread::currentThread() == thread();
    if (!here) {
        std::string failure;
        if (autosaver_->finishFromAnyThread(failure)) return true;
        tell(std::string("保存できませんでした: ") + fromCp932Bytes(failure).toStdString());
        try {
            tell("保存する内容を " + autosaver_->rescueFailed() + " に書き出しました｡");
        } catch (const std::exception&) {
            tell(std::string("書き出せませんでした: ") +
                 fromCp932Bytes(failureText(std::current_exception())).toStdString());
        }
        return false;
    }
    bool saved = false;
    try {
        saveAllNow(false);
        saved = true;
    } catch (const std::exception&) {
        tell(std::string("保存できませんでした: ") +
             fromCp932Bytes(failureText(std::current_exception())).toStdString());
        try {
            tell("保存する内容を " + document_->rescue() + " に書き出しました｡");
        } catch (const std::exception&) {
            tell(std::string("書き出せませんでした: ") +
                 fromCp932Bytes(failureText(std::current_exception())).toStdString());
        }
    }
    if (autosaver_) autosaver_->stop();
    return saved;
}

void Program::endFromMenu() {
    waitForFoods();
    if (phase_ != Phase::Running) return;
    // A failed save keeps the program and its fridge running, so the user can try again; but no try can save
    // into a folder that is no longer this fridge's, so what it holds then goes to the rescue folder, and it ends.
    bool folderChanged = false;
    // No autosave runs beside the ending's save or after it.
    autosaver_->settle();
    const bool saved = guarded([&] {
        try {
            document_->saveAll();
        } catch (const FolderChangedError&) {
            folderChanged = true;
            throw;
        }
    });
    if (saved) autosaver_->allSaved();
    if (!saved && !folderChanged) return;
    if (!saved) {
        std::string rescued;
        // Not even the rescue folder could be written: nothing is lost as long as the fridge runs.
        if (!guarded([&] { rescued = document_->rescue(); })) return;
        dialogs().showMessage(QStringLiteral("保存する内容を次のﾌｫﾙﾀﾞに書き出しました｡\n") +
                              QString::fromLocal8Bit(rescued.data(), qsizetype(rescued.size())));
    }
    if (!beginEnding()) return;
    autosaver_->stop();
    endTheLoop();
}

bool Program::saveForSessionEnd() {
    waitForFoods();
    if (phase_ != Phase::Running) return true;
    return saveAllNow(true);
}

void Program::endWithoutBoxes(const std::string& why) {
    if (!beginEnding()) return;
    if (!why.empty()) tell(why);
    if (!saveOrRescue()) std::_Exit(1);
    endTheLoop();
}

int runProgram(int argc, char** argv) {
    catchTerminationSignals();
    // Every folder a save writes into, those that links of Kivak.ini and Foods.kvk lead to as well: a fridge and an
    // import on one store exclude each other by whatever path they reach it.
    const std::string folder = executableDirectory();
    const std::vector<std::string> folders = foldersWrittenBy({settingsFilePath(folder), foodStorePath(folder)});
    auto lock = std::make_unique<InstanceLock>(folders);
    // An import is over in moments: the fridge waits for it rather than start on a store about to change.
    for (int waited = 0; !lock->held() && lock->holder() == LockHolder::Import && waited < kImportWaitSteps; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lock = std::make_unique<InstanceLock>(folders);
    }
    if (!lock->held() && lock->hasPrivateFolder()) {
        if (lock->holder() == LockHolder::Import) {
            tell("zumelto-foods がこの冷蔵庫の食品を書き込んでいます｡終わってから起動してください｡");
            return 1;
        }
        // Another fridge keeps these files: it comes to the front, and this start touches nothing.
        tell(lock->askHolderToShow() ? "この冷蔵庫はもう動いています｡" : "この場所の冷蔵庫はもう動いています｡");
        return 0;
    }
    // Nowhere of the user's own to keep the lock (no runtime folder, no home, and another user made the fallback
    // in /tmp first): refusing to start would let that user keep the fridge closed, so it runs unguarded.
    if (!lock->held()) tell("この冷蔵庫の鍵を置ける自分だけのﾌｫﾙﾀﾞがないので､鍵なしで動きます｡");
    // The folder is this fridge's now: what a save killed half-way left behind can go.
    removeSaveLeftovers({settingsFilePath(folder), foodStorePath(folder)});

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

    try {
        // The folder is found anew each time, as the files are: a folder renamed meanwhile keeps them.
        // The user's date format and the clock, taken once for the whole run.
        Program program(executableDirectory, std::move(lock), systemDates());
        return program.run();
    } catch (...) {
        reportCurrentException();
    }
    return 0;
}

} // namespace kivak::ui
