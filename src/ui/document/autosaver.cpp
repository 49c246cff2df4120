/*
 * Turns the document's change signals into background writes, one cycle at a time. changed()
 * collects dirty bits and schedule() starts a timer and a worker thread together; timeIsUp()
 * copies the document into a snapshot, writeInWorker() writes it, and finished(), queued back to
 * this object's thread, joins the worker and begins another cycle if more has changed. The threads
 * share handover_ under its mutex, while the dirty bits, inFlight_ and cycle_ stay with this
 * object's thread.
 */
#include "ui/document/autosaver.h"

#include <cstdio>
#include <malloc.h>

#include "core/text/error.h"
#include "ui/platform/app_services.h"

namespace kivak::ui {

Autosaver::Autosaver(FridgeDocument& document, std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent), document_(document) {
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    connect(&timer_, &QTimer::timeout, this, &Autosaver::timeIsUp);
    // Column widths and list bounds are saved with the foods, so listLayoutChanged marks the
    // store; window places and the name history go to the settings file.
    auto store = [this] { changed(Store); };
    auto settings = [this] { changed(Settings); };
    connect(&document_, &FridgeDocument::changed, this, store);
    connect(&document_, &FridgeDocument::foodsAppended, this, store);
    connect(&document_, &FridgeDocument::foodsReplaced, this, store);
    connect(&document_, &FridgeDocument::foodsReordered, this, store);
    connect(&document_, &FridgeDocument::foodsChanged, this, store);
    connect(&document_, &FridgeDocument::iconsAppended, this, store);
    connect(&document_, &FridgeDocument::iconsReplaced, this, store);
    connect(&document_, &FridgeDocument::iconChanged, this, store);
    connect(&document_, &FridgeDocument::listLayoutChanged, this, store);
    connect(&document_, &FridgeDocument::positionChanged, this, settings);
    connect(&document_, &FridgeDocument::listWindowChanged, this, settings);
    connect(&document_, &FridgeDocument::nameHistoryChanged, this, settings);
}

Autosaver::~Autosaver() {
    stop();
}

void Autosaver::changed(unsigned parts) {
    // What a failed write left unsaved goes with the next change's write, not on a timer of its own.
    dirty_ |= parts | unsavedAfterFailure_;
    unsavedAfterFailure_ = 0;
    schedule();
}

void Autosaver::schedule() {
    // A change during a cycle leaves only its bit in dirty_: before the timer fires it joins the
    // same snapshot, afterwards finished() schedules it. The timer is not restarted, so steady
    // changes cannot put the write off.
    if (stopped_ || inFlight_ || !dirty_) return;
    inFlight_ = true;
    ++cycle_;
    {
        // The previous worker has been joined by now, so its flags can be cleared. failed is left
        // alone, since it must outlive the cycle that filled it.
        const std::lock_guard<std::mutex> lock(handover_.mutex);
        handover_.room.reset();
        handover_.snapshot.reset();
        handover_.roomMade = handover_.filled = handover_.cancelled = handover_.writing = false;
    }
    timer_.start();
    // The room for the snapshot is made while the timer runs, so that this thread only copies.
    worker_ = std::thread(&Autosaver::writeInWorker, this, document_.shape(), cycle_);
}

void Autosaver::writeInWorker(FridgeDocument::Shape shape, uint64_t cycle) {
    std::unique_ptr<FridgeDocument::Snapshot> room = FridgeDocument::roomFor(shape);
    std::unique_lock<std::mutex> lock(handover_.mutex);
    handover_.room = std::move(room);
    handover_.roomMade = true;
    // The condition is tested before sleeping, so a snapshot handed over before the room was ready
    // is still seen.
    handover_.changed.wait(lock, [this] { return handover_.filled || handover_.cancelled; });
    if (handover_.cancelled) {
        handover_.room.reset();
        return;
    }
    std::unique_ptr<FridgeDocument::Snapshot> snapshot = std::move(handover_.snapshot);
    lock.unlock();

    bool saved = false;
    QString failure;
    FridgeDocument::SetAside setAside;
    try {
        document_.writeSnapshot(*snapshot, setAside);
        saved = true;
    } catch (const std::exception&) {
        failure = fromCp932Bytes(failureText(std::current_exception()));
    }
    // What was written is let go here, off the window's thread; what failed is kept for an ending that cannot ask
    // the document's thread.
    if (saved) {
        snapshot.reset();
        // The worker's own heap would keep the pictures' room to the end of the process otherwise.
        ::malloc_trim(0);
    }
    // failed is settled before writing drops, because finishFromAnyThread() waits for that flag
    // and then judges the outcome by failed.
    lock.lock();
    if (saved)
        handover_.failed.reset();
    else
        handover_.failed = std::move(snapshot);
    handover_.writing = false;
    handover_.changed.notify_all();
    lock.unlock();
    QMetaObject::invokeMethod(
        this,
        [this, cycle, saved, failure, setAside] {
            // A write that settle() waited for has been dealt with by the save that followed.
            if (cycle == cycle_ && inFlight_) finished(saved, failure, setAside);
        },
        Qt::QueuedConnection);
}

void Autosaver::timeIsUp() {
    if (!inFlight_ || stopped_) return;
    std::unique_ptr<FridgeDocument::Snapshot> snapshot;
    {
        const std::lock_guard<std::mutex> lock(handover_.mutex);
        snapshot = std::move(handover_.room);
    }
    // Should the room not be made yet, the copy makes its own.
    if (!snapshot) snapshot = std::make_unique<FridgeDocument::Snapshot>();
    const unsigned parts = dirty_;
    document_.takeSnapshot(*snapshot, parts & Store, parts & Settings);
    dirty_ = 0;
    const std::lock_guard<std::mutex> lock(handover_.mutex);
    handover_.snapshot = std::move(snapshot);
    handover_.filled = true;
    handover_.writing = true;
    handover_.changed.notify_all();
}

void Autosaver::finished(bool saved, const QString& failure, const FridgeDocument::SetAside& setAside) {
    // This join must come before schedule(): assigning a new thread to a worker_ that is still
    // joinable would end the program.
    if (worker_.joinable()) worker_.join();
    inFlight_ = false;
    document_.tellSetAside(setAside);
    // The day's copy of the store is kept before its first write; that it could not be is said once per reason.
    if (const std::string why = document_.backupFailure(); why != backupFailureTold_) {
        backupFailureTold_ = why;
        if (!why.empty())
            std::fprintf(stderr, "Zumelto: %s\n",
                         (QStringLiteral("今日の食品ﾌｧｲﾙの控えを残せませんでした: ") + fromCp932Bytes(why))
                             .toLocal8Bit()
                             .constData());
    }
    if (saved) {
        failureTold_ = false;
    } else {
        {
            const std::lock_guard<std::mutex> lock(handover_.mutex);
            // The failed parts wait here for the next change. If the store (1) failed, a later
            // window move (2) makes dirty_ 3 in changed(), and both files are written.
            if (handover_.failed)
                unsavedAfterFailure_ |=
                    (handover_.failed->store ? Store : 0u) | (handover_.failed->settings ? Settings : 0u);
        }
        std::fprintf(stderr, "Zumelto: %s\n",
                     (QStringLiteral("変更を保存できませんでした: ") + failure).toLocal8Bit().constData());
        if (!failureTold_ && !stopped_) {
            failureTold_ = true;
            dialogs().showExceptionReport(QStringLiteral("変更を保存できませんでした｡変更は残っているので､次の変更のと"
                                                         "きと終了するときにもう一度保存します｡\n") +
                                          failure);
        }
    }
    emit written(saved);
    // A failure alone leaves dirty_ at 0, so nothing is retried until the document changes again.
    schedule();
}

void Autosaver::settle() {
    timer_.stop();
    if (worker_.joinable()) {
        {
            std::unique_lock<std::mutex> lock(handover_.mutex);
            // Without a snapshot the worker can leave at once; one already handed over is written
            // to the end before the join returns. A cancelled cycle keeps its dirty bits, so its
            // changes still count as unsaved.
            if (!handover_.filled) handover_.cancelled = true;
            handover_.changed.notify_all();
        }
        worker_.join();
    }
    inFlight_ = false;
}

void Autosaver::allSaved() {
    dirty_ = 0;
    unsavedAfterFailure_ = 0;
    failureTold_ = false;
    const std::lock_guard<std::mutex> lock(handover_.mutex);
    handover_.failed.reset();
}

// Leaves a copy where finishFromAnyThread() and rescueFailed() look, though no write of it has
// been tried. A snapshot already waiting there is kept instead.
void Autosaver::keepUnwritten(bool store, bool settings) {
    if (!store && !settings) return;
    auto snapshot = std::make_unique<FridgeDocument::Snapshot>();
    document_.takeSnapshot(*snapshot, store, settings);
    const std::lock_guard<std::mutex> lock(handover_.mutex);
    if (!handover_.failed) handover_.failed = std::move(snapshot);
}

void Autosaver::stop() {
    settle();
    // schedule() and timeIsUp() turn back on this flag, so later changes start no thread.
    stopped_ = true;
}

bool Autosaver::finishFromAnyThread(std::string& failure) {
    std::unique_lock<std::mutex> lock(handover_.mutex);
    // writing is set only when a snapshot is handed over, so changes still waiting for the timer
    // are neither waited for nor covered by a true answer.
    handover_.changed.wait(lock, [this] { return !handover_.writing; });
    if (!handover_.failed) return true;
    FridgeDocument::SetAside setAside;
    try {
        // A file already written is skipped: if generation 5 saved the settings but not the store,
        // settingsWritten_ is 5 and only the store is tried again.
        document_.writeSnapshot(*handover_.failed, setAside);
        handover_.failed.reset();
        return true;
    } catch (const std::exception&) {
        failure = failureText(std::current_exception());
        return false;
    }
}

std::string Autosaver::rescueFailed() {
    const std::lock_guard<std::mutex> lock(handover_.mutex);
    if (!handover_.failed) return {};
    return document_.rescue(*handover_.failed);
}

} // namespace kivak::ui
