// Saving as you go with 100,000 foods and 1,000 icons, side by side with it off:
// - what the window's thread spends on one autosave: the copy into the room the worker made (budget: no frame
//   waits more than 16 ms, so 12.8 ms with a fifth to spare), beside a plain copy of the contents;
// - the write on the worker, the file flushed to disk (budget 1 s), beside the ending's save of the same contents;
// - the longest wait between two ticks of a 1 ms timer on the window's thread while an autosave runs, beside the
//   same loop with autosave off (the frames a person would see).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <malloc.h>

#include "core/text/clock.h"
#include "core/text/text.h"
#include "qt_bench_main.h"
#include "sample_state.h"
#include "ui/document/autosaver.h"
#include "ui/document/fridge_document.h"
#include "ui/platform/app_services.h"

using namespace kivak;

namespace {

const FridgeContents& largeState() {
    static const FridgeContents state = sampleState(100000, 1000);
    return state;
}

void BM_AutosaveCopyOnWindowThread(benchmark::State& state) {
    QTemporaryDir dir;
    ui::FridgeDocument document(dir.path().toStdString() + "/", kSampleDates);
    document.replaceContents(largeState());
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ui::FridgeDocument::Snapshot> room = ui::FridgeDocument::roomFor(document.shape());
        state.ResumeTiming();
        document.takeSnapshot(*room, true, true);
        state.PauseTiming();
        room.reset();
        ::malloc_trim(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutosaveCopyOnWindowThread)->Unit(benchmark::kMillisecond);

// The same copy without the room made beforehand: what a snapshot would cost the window otherwise, its memory
// new to the process as it is after the last one was given back.
void BM_PlainCopyOfTheContents(benchmark::State& state) {
    for (auto _ : state) {
        FridgeContents copy = largeState();
        benchmark::DoNotOptimize(copy.foods.data());
        state.PauseTiming();
        copy = FridgeContents();
        ::malloc_trim(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainCopyOfTheContents)->Unit(benchmark::kMillisecond);

void BM_AutosaveWriteOnWorker(benchmark::State& state) {
    QTemporaryDir dir;
    ui::FridgeDocument document(dir.path().toStdString() + "/", kSampleDates);
    document.replaceContents(largeState());
    ui::FridgeDocument::Snapshot snapshot;
    document.takeSnapshot(snapshot, true, true);
    for (auto _ : state) {
        ui::FridgeDocument::SetAside setAside;
        // A new generation each time, as each autosave has.
        document.takeSnapshot(snapshot, true, true);
        document.writeSnapshot(snapshot, setAside);
    }
}
BENCHMARK(BM_AutosaveWriteOnWorker)->Unit(benchmark::kMillisecond);

// Autosave off: the ending writes the same files from the document itself.
void BM_SaveAllAtTheEnding(benchmark::State& state) {
    QTemporaryDir dir;
    ui::FridgeDocument document(dir.path().toStdString() + "/", kSampleDates);
    document.replaceContents(largeState());
    for (auto _ : state)
        document.saveAll();
}
BENCHMARK(BM_SaveAllAtTheEnding)->Unit(benchmark::kMillisecond);

// The longest gap between ticks of a 1 ms timer over one autosave cycle from a change to its written file (with
// autosave: the change, the copy, the write beside it; without: the change alone, for as long).
void frameGaps(benchmark::State& state, bool autosave) {
    QTemporaryDir dir;
    ui::FridgeDocument document(dir.path().toStdString() + "/", kSampleDates);
    document.replaceContents(largeState());
    document.saveAll();
    std::unique_ptr<ui::Autosaver> saver;
    if (autosave) saver = std::make_unique<ui::Autosaver>(document, std::chrono::milliseconds(100));
    double longest = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 last = 0, worst = 0;
        QTimer frames;
        frames.setInterval(1);
        QObject::connect(&frames, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        if (saver) QObject::connect(saver.get(), &ui::Autosaver::written, &loop, &QEventLoop::quit);
        // Without autosave the loop runs as long as a cycle takes with it.
        QTimer::singleShot(autosave ? 5000 : 600, &loop, &QEventLoop::quit);
        clock.start();
        frames.start();
        document.renameFood(0, "renamed" + std::to_string(state.iterations()));
        loop.exec();
        frames.stop();
        state.SetIterationTime(double(worst) / 1e9);
        longest = std::max(longest, double(worst) / 1e6);
    }
    state.counters["longest_frame_ms"] = longest;
}
void BM_FrameGapsDuringAutosave(benchmark::State& state) {
    frameGaps(state, true);
}
void BM_FrameGapsAutosaveOff(benchmark::State& state) {
    frameGaps(state, false);
}
BENCHMARK(BM_FrameGapsDuringAutosave)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameGapsAutosaveOff)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runQtBenchmarks(argc, argv);
}
