#pragma once
// The whole program: one object that owns the document, the fridge window, the food list window once it is
// first opened, the folder's lock, the termination signals and the end-of-session hooks, with one phase. Every
// way out goes through one ending, which writes both files once, or, where nobody can answer a box, writes the
// rescue copy and ends the process with status 1.
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/text/clock.h"

namespace kivak::ui {

class AbruptExitGuard;
class Autosaver;
class FoodListWindow;
class FridgeDocument;
class FridgeWindow;
class InstanceLock;
class TerminationSignals;

// The program from main: takes the folder's lock (a second start only asks the first one to show), makes the
// application object and the Program, runs it and returns the exit status.
int runProgram(int argc, char** argv);

class Program : public QObject {
    Q_OBJECT
public:
    // Until the food store has been read, nothing may write it: a signal then ends the process at once and
    // writes nothing, and every other way out waits for the reading (and does nothing while a failure to read it
    // is being reported). Once the ending has begun, nothing more is
    // saved by any path, and no box is shown.
    enum class Phase { StartingUp, Running, Ending };

    // Needs the application object and the lock of `folder` (given with its trailing separator, and asked anew
    // for each reading and writing of the files), held. Reads the settings (a failure is reported) and makes the
    // fridge where they say, not shown yet. Dates as `dates` write and read them (see FridgeDocument).
    Program(std::function<std::string()> folder, std::unique_ptr<InstanceLock> lock, DateContext dates = systemDates());
    // The food list goes before the fridge. Nothing is saved here: the ending has saved.
    ~Program() override;

    // Shows the fridge and, once it is on the screen, reads the food store beside the event loop; once the foods
    // are in, every way out goes through the ending.
    void start();
    // start(), then the event loop until the ending; returns the exit status.
    int run();

    Phase phase() const { return phase_; }
    FridgeDocument& document() { return *document_; }
    FridgeWindow& fridge() { return *fridge_; }
    FoodListWindow* foodList() { return foodList_.get(); } // null until first opened
    Autosaver* autosaver() { return autosaver_.get(); }    // null until the foods are in

    // The menu's "終了(&X)": saves both files and ends; a failure is reported in a box and the program keeps
    // running, so the user can try again.
    void endFromMenu();
    // The desktop session asks whether it may end: saves both files; a failure is reported in a box and
    // answered with false (the session must not end yet). The program goes on either way.
    bool saveForSessionEnd();
    // Where nobody can answer a box (a signal, the session manager's "die"): the ending, then the event loop
    // ends with status 0; when the files could not be saved, the rescue copy is written and the process ends
    // at once with status 1. `why` goes to the standard error stream when not empty.
    void endWithoutBoxes(const std::string& why);

    // Waits for the food store's reading started by start(), puts the foods in (a failure is reported) and runs.
    void waitForFoods();

private:
    void openFoodList();
    void storeSetAside(const QString& path);
    void settingsSetAside(const QString& path);
    void signalReceived(int signalNumber);
    // The phase goes to Ending, once: returns false when the ending had already begun.
    bool beginEnding();
    // The ending's one writing of both files, or the rescue copy: returns whether they were saved where they
    // belong. On the document's thread it writes the document as it stands; on any other (Wayland's reader) it
    // never reads the document, which that thread may be changing: what was last taken to be saved as you go
    // is written, so at most the last second's changes are lost there.
    bool saveOrRescue();
    // Every save of the running program, the ending's included: the autosave in flight is waited for first, and
    // none runs beside it or after it.
    bool saveAllNow(bool reported);
    // Ends every event loop, a modal one included, once the ending has saved.
    void endTheLoop();

    std::atomic<Phase> phase_ = Phase::StartingUp;
    bool reportingLoadFailure_ = false; // the store's reading failed, and the box says so
    bool looping_ = false;              // run() runs the event loop (a test drives events itself)
    std::unique_ptr<InstanceLock> lock_;
    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<FridgeDocument> document_;
    std::unique_ptr<FridgeWindow> fridge_;
    // Made when it is first opened: its widgets cost start-up time and memory that a fridge whose list stays
    // closed never needs. The store is read at start-up all the same.
    std::unique_ptr<FoodListWindow> foodList_;
    std::unique_ptr<Autosaver> autosaver_;
    std::unique_ptr<AbruptExitGuard> abruptExit_;
};

} // namespace kivak::ui
