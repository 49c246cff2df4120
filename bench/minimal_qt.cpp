// The yardstick of bench/startup.sh: the least a Qt widget program does to put a 52x77 picture on the screen.
// Given --exit-after-first-paint it reports its memory at the first paint and ends, as kivak_first_paint does.
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstring>

#include "first_paint_report.h"

namespace {

class Picture : public QWidget {
public:
    explicit Picture(bool exitAfterFirstPaint) : exitAfterFirstPaint_(exitAfterFirstPaint) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (exitAfterFirstPaint_) kivak::bench::reportAfterThisPaint();
    }

private:
    bool exitAfterFirstPaint_;
};

} // namespace

int main(int argc, char** argv) {
    const bool exitAfterFirstPaint = argc > 1 && std::strcmp(argv[argc - 1], "--exit-after-first-paint") == 0;
    QApplication app(argc, argv);
    Picture picture(exitAfterFirstPaint);
    picture.setFixedSize(52, 77);
    picture.show();
    return app.exec();
}
