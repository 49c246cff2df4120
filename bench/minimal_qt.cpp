// The yardstick of bench/startup.sh: the least a Qt widget program does to put a 52x77 picture on the screen.
// With KIVAK_EXIT_AFTER_FIRST_PAINT=1 it reports its memory at the first paint and ends, as kivak does.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "ui/FirstPaintReport.h"

namespace {

class Picture : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (kivak::ui::exitAfterFirstPaintRequested())
            QTimer::singleShot(0, [] { kivak::ui::reportFirstPaintAndExit(); });
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Picture picture;
    picture.setFixedSize(52, 77);
    picture.show();
    return app.exec();
}
