#include "ui/platform/ending.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace kivak::ui {

namespace {

constexpr std::array<int, 3> kTerminationSignals = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};

extern "C" void writeSignalToPipe(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

std::function<void()>& abruptExitSave() {
    static std::function<void()> save;
    return save;
}

QtMessageHandler previousMessageHandler = nullptr;

extern "C" void runAbruptExitSave();

// When the Wayland connection breaks, Qt says so and ends the process with _exit(), which runs no exit handler:
// its message is the last moment to save. A fatal message ends it with abort(), likewise.
bool endsTheProcess(QtMsgType type, const QString& text) {
    return type == QtFatalMsg || text.startsWith(QLatin1String("The Wayland connection broke")) ||
           text.startsWith(QLatin1String("Wayland display got fatal error"));
}

void saveBeforeFatalMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (previousMessageHandler) previousMessageHandler(type, context, text);
    if (endsTheProcess(type, text)) runAbruptExitSave();
}

std::once_flag abruptExitSaved;

extern "C" void runAbruptExitSave() {
    // Once only, and a second caller waits until the save is done: Qt's Wayland reader thread and its main
    // thread may both find the connection broken, and either then ends the process at once.
    std::call_once(abruptExitSaved, [] {
        std::function<void()> save = std::move(abruptExitSave());
        abruptExitSave() = nullptr;
        if (save) save();
    });
}

} // namespace

void catchTerminationSignals() {
    if (signalPipe[0] >= 0) return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "Zumelto: no pipe for termination signals: %s\n", std::strerror(errno));
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kTerminationSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    catchTerminationSignals();
    if (signalPipe[0] < 0) return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
}

TerminationSignals::~TerminationSignals() {
    // The pipe stays open for the handlers, which stay; a signal that comes later only fills it.
    delete notifier_;
}

void TerminationSignals::readPipe() {
    unsigned char bytes[16];
    ssize_t count;
    while ((count = ::read(signalPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
}

void onSessionEnd(QObject* context, std::function<bool()> save) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, context,
                     [save = std::move(save)](QSessionManager& manager) {
                         if (!save()) manager.cancel();
                     });
}

void dieOf(int signalNumber) {
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    std::_Exit(128 + signalNumber);
}

AbruptExitGuard::AbruptExitGuard(std::function<void()> save) {
    static const bool registered = std::atexit(runAbruptExitSave) == 0;
    if (registered) abruptExitSave() = std::move(save);
    previousMessageHandler = qInstallMessageHandler(saveBeforeFatalMessage);
}

AbruptExitGuard::~AbruptExitGuard() {
    abruptExitSave() = nullptr;
    qInstallMessageHandler(previousMessageHandler);
    previousMessageHandler = nullptr;
}

} // namespace kivak::ui
