// The food list window with many foods, offscreen: opening it with 10,000 foods from the store until its first
// paint (budget 150 ms), and a header click and a delete of half the foods through the window with 100,000. A
// click on the name or memo header, its keys kept from the click before, has 50 ms (ICU's order took 134-138).
// With 100,000 foods too: Ctrl+A, Delete kept for undo (memory held by the history within 1.5 times the foods'
// own), beside the same delete with no history kept; its undo (within 1 s); a Delete of one row and its Ctrl+Z,
// each from the key to the repainted window (within 50 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <malloc.h>
#include <random>

#include "core/formats/food_store.h"
#include "core/model/foods.h"
#include "core/store/store_file.h"
#include "core/system/paths.h"
#include "core/text/clock.h"
#include "core/text/dates.h"
#include "core/text/text.h"
#include "qt_bench_main.h"
#include "sample_state.h"
#include "ui/document/fridge_document.h"
#include "ui/platform/app_services.h"
#include "ui/windows/food_list_window.h"

using namespace kivak;

namespace {

// Construction (which loads the store and sorts it), the recompute on showing, the show and the first paint.
void BM_OpenFoodList10k(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    FoodStoreFile(foodStorePath(folder)).save(sampleState(10000, 30));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 elapsed = 0;
        {
            ui::FridgeDocument document(folder, kSampleDates);
            document.loadFoods();
            ui::FoodListWindow list(document);
            QTimer::singleShot(0, &list, [&] {
                list.repaint();
                elapsed = clock.nsecsElapsed();
                list.close();
            });
            list.showModal();
            benchmark::DoNotOptimize(document.foods().data());
        } // the destructor's save is not part of opening
        state.SetIterationTime(double(elapsed) / 1e9);
    }
}
BENCHMARK(BM_OpenFoodList10k)->UseManualTime()->Unit(benchmark::kMillisecond);

// A header click with 100,000 foods: the sort and the view following it, a selected food included.
void BM_HeaderClick100k(benchmark::State& state) {
    QTemporaryDir dir;
    {
        ui::FridgeDocument document(dir.path().toStdString() + "/", kSampleDates);
        ui::FoodListWindow list(document);
        document.replaceContents(sampleState(100000, 30));
        list.show();
        list.findChild<QTreeView*>("ListView1")
            ->selectionModel()
            ->select(list.findChild<QTreeView*>("ListView1")->model()->index(5, 0),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        int column = 0;
        for (auto _ : state) {
            column = column == 0 ? 1 : 0; // alternate, so every click really reorders
            list.sortByColumn(column);
            QCoreApplication::processEvents();
        }
        document.replaceContents(FridgeContents::fromLayout()); // nothing worth saving
    }
}
BENCHMARK(BM_HeaderClick100k)->Unit(benchmark::kMillisecond);

// The first header click after the store is read, when no food has its key yet.
void BM_FirstHeaderClick100k(benchmark::State& state) {
    QTemporaryDir dir;
    const FridgeContents contents = sampleState(100000, 30);
    for (auto _ : state) {
        state.PauseTiming();
        {
            ui::FridgeDocument document(dir.path().toStdString() + "/", kSampleDates);
            ui::FoodListWindow list(document);
            document.replaceContents(contents);
            list.show();
            QCoreApplication::processEvents();
            state.ResumeTiming();
            list.sortByColumn(1);
            QCoreApplication::processEvents();
            state.PauseTiming();
            document.replaceContents(FridgeContents::fromLayout());
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstHeaderClick100k)->Unit(benchmark::kMillisecond);

// A click on a header as the pointer gives it, until the list has painted its rows anew: pressed and released on
// the name and the purchase header by turns, with 100,000 foods.
void BM_HeaderClickPainted100k(benchmark::State& state) {
    QTemporaryDir dir;
    {
        ui::FridgeDocument document(dir.path().toStdString() + "/", kSampleDates);
        ui::FoodListWindow list(document);
        document.replaceContents(sampleState(100000, 30));
        list.show();
        QCoreApplication::processEvents();
        auto* tree = list.findChild<QTreeView*>("ListView1");
        QHeaderView* header = tree->header();
        int column = 0;
        for (auto _ : state) {
            column = column == 0 ? 1 : 0;
            const QPointF at(header->sectionViewportPosition(column) + 10, header->height() / 2);
            const QPointF global = header->viewport()->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
            QApplication::sendEvent(header->viewport(), &press);
            QApplication::sendEvent(header->viewport(), &release);
            tree->viewport()->repaint();
            QCoreApplication::processEvents();
            if (document.sortColumn() != column) state.SkipWithError("the click did not reach the header");
        }
        document.replaceContents(FridgeContents::fromLayout());
    }
}
BENCHMARK(BM_HeaderClickPainted100k)->Unit(benchmark::kMillisecond);

// Deleting every other food of 100,000 through the window.
void BM_DeleteHalf100k(benchmark::State& state) {
    QTemporaryDir dir;
    {
        ui::FridgeDocument document(dir.path().toStdString() + "/", kSampleDates);
        ui::FoodListWindow list(document);
        list.show();
        const FridgeContents full = sampleState(100000, 0);
        for (auto _ : state) {
            state.PauseTiming();
            document.replaceContents(full);
            // Whole rows given as ranges: asking the selection model to widen 50,000 cells to rows compares every
            // range with every other, minutes of set-up.
            const QAbstractItemModel* model = list.findChild<QTreeView*>("ListView1")->model();
            const int lastColumn = model->columnCount() - 1;
            QItemSelection half;
            for (int row = 0; row < 100000; row += 2)
                half.append(QItemSelectionRange(model->index(row, 0), model->index(row, lastColumn)));
            list.findChild<QTreeView*>("ListView1")->selectionModel()->select(half, QItemSelectionModel::Select);
            QCoreApplication::processEvents();
            state.ResumeTiming();
            list.deleteSelectedFoods();
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(document.foods().data());
        }
        document.replaceContents(FridgeContents::fromLayout());
    }
}
BENCHMARK(BM_DeleteHalf100k)->Unit(benchmark::kMillisecond);

size_t heapInUse() {
    return mallinfo2().uordblks;
}

QTreeView* foodViewOf(ui::FoodListWindow& list) {
    return list.findChild<QTreeView*>("ListView1");
}

// A key as the window system delivers it to the focused food list, then the window painted.
void pressAndPaint(ui::FoodListWindow& list, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(foodViewOf(list), &press);
    list.repaint();
}

enum class DeleteAll { KeptForUndo, NoHistory, ItsUndo };

// Ctrl+A, Delete on 100,000 foods, the window repainted after. Kept for undo, as the program does; with no history,
// which is emptied at once, as if there were none; or its Ctrl+Z timed instead (every food back at its row,
// selected). Counters: the foods' own memory, and what the delete leaves held beyond it (the list's storage keeps
// its size either way).
void BM_DeleteAll100k(benchmark::State& state, DeleteAll measured) {
    QTemporaryDir dir;
    {
        ui::FridgeDocument document(dir.path().toStdString() + "/", kSampleDates);
        ui::FoodListWindow list(document);
        list.show();
        const FridgeContents full = sampleState(100000, 0);
        double foodsBytes = 0, heldBytes = 0;
        for (auto _ : state) {
            state.PauseTiming();
            document.replaceContents(FridgeContents::fromLayout());
            {
                const size_t before = heapInUse();
                const FridgeContents copy = full;
                foodsBytes = double(heapInUse() - before);
            }
            document.replaceContents(full);
            foodViewOf(list)->selectAll();
            QCoreApplication::processEvents();
            const size_t before = heapInUse();
            if (measured != DeleteAll::ItsUndo) state.ResumeTiming();
            pressAndPaint(list, Qt::Key_Delete);
            if (measured == DeleteAll::NoHistory) document.undoStack().clear();
            if (measured != DeleteAll::ItsUndo) state.PauseTiming();
            heldBytes = double(heapInUse()) - double(before);
            state.ResumeTiming();
            if (measured == DeleteAll::ItsUndo) pressAndPaint(list, Qt::Key_Z, Qt::ControlModifier);
        }
        state.counters["foods_MB"] = foodsBytes / 1e6;
        state.counters["held_MB"] = heldBytes / 1e6;
        state.counters["held_per_foods"] = heldBytes / foodsBytes;
        document.replaceContents(FridgeContents::fromLayout());
    }
}
BENCHMARK_CAPTURE(BM_DeleteAll100k, kept_for_undo, DeleteAll::KeptForUndo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeleteAll100k, no_history, DeleteAll::NoHistory)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeleteAll100k, its_undo, DeleteAll::ItsUndo)->Unit(benchmark::kMillisecond);

// A Delete of one food in the middle of 100,000 and then its Ctrl+Z, each from the key to the repainted window; one
// of the two is timed.
void BM_DeleteOneRow100k(benchmark::State& state, bool timeTheUndo) {
    QTemporaryDir dir;
    {
        ui::FridgeDocument document(dir.path().toStdString() + "/", kSampleDates);
        ui::FoodListWindow list(document);
        list.show();
        document.replaceContents(sampleState(100000, 30));
        QTreeView* view = foodViewOf(list);
        auto timedIf = [&](bool timed, auto&& step) {
            if (!timed) state.PauseTiming();
            step();
            if (!timed) state.ResumeTiming();
        };
        for (auto _ : state) {
            timedIf(false, [&] {
                view->setCurrentIndex(view->model()->index(50000, 0));
                view->scrollTo(view->currentIndex());
                QCoreApplication::processEvents();
            });
            timedIf(!timeTheUndo, [&] { pressAndPaint(list, Qt::Key_Delete); });
            timedIf(false, [&] { QCoreApplication::processEvents(); });
            timedIf(timeTheUndo, [&] { pressAndPaint(list, Qt::Key_Z, Qt::ControlModifier); });
        }
        document.replaceContents(FridgeContents::fromLayout());
    }
}

BENCHMARK_CAPTURE(BM_DeleteOneRow100k, delete, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeleteOneRow100k, undo, true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runQtBenchmarks(argc, argv);
}
