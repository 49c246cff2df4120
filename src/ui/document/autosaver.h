#pragma once
// Saving as you go: about a second after the first of a burst of changes, what changed (the store, the settings
// file or both) is copied on the document's thread and written on a thread of its own, so that the window never
// waits for the disk. One write at a time; a change during it brings one more. A write that fails is told once,
// until one succeeds again; the change stays in memory for the next change or the ending to write. Nothing runs
// while nothing has changed: no timer, no thread.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ui/document/fridge_document.h"

namespace kivak::ui {

class Autosaver : public QObject {
    Q_OBJECT
public:
    // Watches the document from now on; `delay` is the wait after the first change of a burst.
    explicit Autosaver(FridgeDocument& document, std::chrono::milliseconds delay = std::chrono::seconds(1),
                       QObject* parent = nullptr);
    // Waits for a write in flight.
    ~Autosaver() override;

    // Before the document is saved by other means (the ending, the session's end): waits for a write in flight
    // and drops the one still waiting, so that no autosave runs beside that save or after it.
    void settle();
    // That save wrote everything: nothing is waiting to be written.
    void allSaved();
    // Stops for good: nothing more is written (the program is ending).
    void stop();
    // Writes the store and/or the settings file now rather than a second from now: a file missing at start-up is
    // written at once, so that an ending that can only write snapshots (the display gone) has one.
    void writeNow(bool store, bool settings);

    // From any thread, for an ending that cannot ask the document's thread: waits for a write in flight and
    // writes the newest snapshot again when its write failed, returning false when that fails too. True when
    // every snapshot taken was written.
    bool finishFromAnyThread(std::string& failure);
    // With finishFromAnyThread's false: a rescue copy of the snapshot that could not be written; throws its error.
    std::string rescueFailed();

    bool writing() const { return inFlight_; }
    bool pending() const { return timer_.isActive(); }

signals:
    // A write has ended, well or not (for tests and benchmarks).
    void written(bool saved);

private:
    enum Part : unsigned { Store = 1, Settings = 2 };
    void changed(unsigned parts);
    void schedule();
    void timeIsUp();
    void finished(bool saved, const QString& failure, const FridgeDocument::SetAside& setAside);
    void writeInWorker(FridgeDocument::Shape shape, uint64_t cycle);

    FridgeDocument& document_;
    QTimer timer_;
    unsigned dirty_ = 0;
    bool stopped_ = false;
    bool inFlight_ = false;
    bool failureTold_ = false;
    uint64_t cycle_ = 0; // one per write
    std::string backupFailureTold_;

    // Between this thread, the worker and an ending on another thread.
    struct Handover {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::unique_ptr<FridgeDocument::Snapshot> room;     // made by the worker while the timer runs
        std::unique_ptr<FridgeDocument::Snapshot> snapshot; // filled here, written there
        std::unique_ptr<FridgeDocument::Snapshot> failed;   // the newest snapshot whose write failed
        bool roomMade = false;
        bool filled = false;
        bool cancelled = false;
        bool writing = false; // filled and not yet written
    };
    Handover handover_;
    std::thread worker_;
    unsigned unsavedAfterFailure_ = 0;
};

} // namespace kivak::ui
