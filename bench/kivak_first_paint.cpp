// The fridge program as shipped, ending at the first paint of its window with the figures of
// bench/first_paint_report.h. The program itself carries no measuring code: an application-wide event filter,
// installed as the application object is made, watches for the fridge window's first paint.
//
// Given --until-notices (first), it does not end there: it prints "painted <epoch seconds>" at the first paint and
// "notices <epoch seconds>" once the start-up notices are due (the notice timer found the foods in and stopped),
// and runs on until it is killed, so that bench/startup.sh can also wait for the window to be visible on the
// X server, as a person sees it.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "first_paint_report.h"

namespace kivak::ui {
// The program's entry, as src/main.cpp calls it.
int runProgram(int argc, char** argv);
} // namespace kivak::ui

namespace {

bool untilNotices = false;

void say(const char* what) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("%s %.6f\n", what, std::chrono::duration<double>(now).count());
    std::fflush(stdout);
}

class FridgeFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            watched->objectName() == QLatin1String("Form1")) {
            painted_ = true;
            if (!untilNotices) {
                kivak::bench::reportAfterThisPaint();
            } else {
                // Once the paint and its children's are done and the frame is handed over.
                QTimer::singleShot(0, [] { say("painted"); });
            }
        }
        if (untilNotices && !noticesDue_ && event->type() == QEvent::Timer &&
            watched->objectName() == QLatin1String("Timer1")) {
            // The tick runs the notices; the timer is stopped before the first box.
            auto* timer = static_cast<QTimer*>(watched);
            QTimer::singleShot(0, this, [this, timer] {
                if (noticesDue_ || timer->isActive()) return;
                noticesDue_ = true;
                say("notices");
            });
        }
        return false;
    }

private:
    bool painted_ = false;
    bool noticesDue_ = false;
};

void watchForFridgeFirstPaint() {
    qApp->installEventFilter(new FridgeFirstPaint(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFridgeFirstPaint)

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--until-notices") == 0) {
        untilNotices = true;
        argv[1] = argv[0];
        return kivak::ui::runProgram(argc - 1, argv + 1);
    }
    return kivak::ui::runProgram(argc, argv);
}
