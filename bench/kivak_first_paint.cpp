// The fridge program as shipped, ending at the first paint of its window with the figures of
// bench/first_paint_report.h. The program itself carries no measuring code: an application-wide event filter,
// installed as the application object is made, watches for the fridge window's first paint.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "first_paint_report.h"

namespace kivak::ui {
// The program's entry, as src/main.cpp calls it.
int runProgram(int argc, char** argv);
} // namespace kivak::ui

namespace {

class FridgeFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            watched->objectName() == QLatin1String("Form1")) {
            seen_ = true;
            kivak::bench::reportAfterThisPaint();
        }
        return false;
    }

private:
    bool seen_ = false;
};

void watchForFridgeFirstPaint() {
    qApp->installEventFilter(new FridgeFirstPaint(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFridgeFirstPaint)

int main(int argc, char** argv) {
    return kivak::ui::runProgram(argc, argv);
}
