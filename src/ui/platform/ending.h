#pragma once
// The ways a Linux session ends a program that Windows never has: the termination signals, and the display or
// the session manager going away, after which a library ends the process with exit().
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kivak::ui {

// From the first line of main on: SIGTERM, SIGINT and SIGHUP are caught and wait in a pipe until the event
// loop reads them. Calling it again does nothing.
void catchTerminationSignals();

// Delivers the caught signals, also those that came before it existed, through the event loop (a socket
// notifier on the pipe). One instance at a time, made once QApplication exists. When it goes the signals stay
// caught, to the end of the process: one that comes while the program ends must not cut a normal end short.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();
    QSocketNotifier* notifier_ = nullptr;
};

// When the desktop session asks whether it may end, `save` runs; the shutdown is cancelled when it returns
// false.
void onSessionEnd(QObject* context, std::function<bool()> save);

// Ends the process at once, as the signal itself would have, running nothing more.
[[noreturn]] void dieOf(int signalNumber);

// While armed, `save` runs when something ends the process through exit() (Qt when the X11 connection
// breaks, libICE when the session manager's connection drops) or through a fatal Qt message (Qt when the
// Wayland connection breaks). The core is free of Qt, so files can still be
// written then. Disarmed when the object goes.
class AbruptExitGuard {
public:
    explicit AbruptExitGuard(std::function<void()> save);
    ~AbruptExitGuard();
    AbruptExitGuard(const AbruptExitGuard&) = delete;
    AbruptExitGuard& operator=(const AbruptExitGuard&) = delete;
};

} // namespace kivak::ui
