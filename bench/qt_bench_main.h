#pragma once
// The main of a benchmark of the windows: offscreen, no box shown (a report would be a fault), the collation of a
// Japanese desktop (the documents take kSampleDates: a fixed today and its short date format).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "core/text/clock.h"
#include "core/text/dates.h"
#include "core/text/text.h"
#include "ui/platform/app_services.h"

namespace kivak {

class SilentDialogs : public ui::Dialogs {
public:
    void showMessage(const QString&) override {}
    void showErrorDialog(const QString&, QWidget*) override {}
    void showExceptionReport(const QString& text) override { qFatal("unexpected report: %s", qPrintable(text)); }
};

inline int runQtBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    SilentDialogs dialogs;
    ui::setDialogsForTests(&dialogs);
    text::setCollationLocale("ja_JP");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::setDialogsForTests(nullptr);
    return 0;
}

} // namespace kivak
