#pragma once
// The fridge's lock in the event loop: a second start on the same files asks the running fridge to show.
#include <QObject>
#include <string>
#include <vector>

#include "core/system/folder_lock.h"

class QSocketNotifier;

namespace kivak::ui {

class InstanceLock : public QObject {
    Q_OBJECT
public:
    // Tries to take the lock of the folders the fridge's saves write into, as a fridge.
    explicit InstanceLock(const std::vector<std::string>& folders, QObject* parent = nullptr);
    ~InstanceLock() override;

    bool held() const { return lock_.held(); }
    // For a start that did not get the lock: whether a fridge or an import holds it.
    LockHolder holder() const { return lock_.holder(); }
    // False when no folder only the user can enter was found: then no one holds this folder's lock.
    bool hasPrivateFolder() const { return !lock_.privateFolder().empty(); }
    // For a second start: asks the fridge that holds the lock to come to the front. Returns whether it heard.
    bool askHolderToShow() const { return lock_.askHolderToShow(); }
    // The holder starts listening for such requests; needs the event loop's socket notifiers.
    void listen();
    // Before every save of a file: throws FolderChangedError unless its folder is one this lock was taken for.
    void checkSaveInto(const std::string& file) const { lock_.checkSaveInto(file); }

signals:
    // Another start in the same folder, by the same user, asked to see the fridge.
    void showRequested();

private:
    void accept();

    FolderLock lock_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kivak::ui
