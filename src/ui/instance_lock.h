#pragma once
// One fridge per folder: two fridges on the same files would each undo the other's changes when they save. The
// lock is an abstract local socket named after the folder, so it dies with its process: a fridge killed
// outright or a power cut never blocks the next start.
#include <QObject>
#include <string>

class QSocketNotifier;

namespace kivak::ui {

class InstanceLock : public QObject {
    Q_OBJECT
public:
    // Tries to take the lock of the folder (its canonical path names it).
    explicit InstanceLock(const std::string& folder, QObject* parent = nullptr);
    ~InstanceLock() override;

    bool held() const { return socket_ >= 0; }
    // For a second start: asks the fridge that holds the lock to come to the front. Returns whether it heard.
    bool askHolderToShow() const;
    // The holder starts listening for such requests; needs the event loop's socket notifiers.
    void listen();

signals:
    // Another start in the same folder, by the same user, asked to see the fridge.
    void showRequested();

private:
    void accept();

    std::string name_; // the abstract socket's name, without its leading zero byte
    int socket_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kivak::ui
