// The one place a failure becomes the fridge's text: the standard report's box for each kind of failure.
#include <QString>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

#include "core/system/files.h"
#include "core/text/error.h"
#include "core/text/text.h"
#include "test_support.h"
#include "ui/platform/app_services.h"

namespace kivak::ui {
namespace {

// Holding the failure as an exception_ptr lets unrelated exception types share one table and be
// thrown again with their own type.
struct Report {
    const char* what;
    std::exception_ptr failure;
    const char* box; // UTF-8; null: no box at all
};

TEST(FailureReport, EachFailureShowsTheFridgesTextWithItsFullStopAndAnAbortNone) {
    const FileReadError fifo(text::toCp932("/home/たろう/Foods.kvk"), FileReadError::NotAFile);
    // A wrapped failure is said first and the outer one on the next line, with a single full stop
    // at the very end. A plain what() text gets one too: vector becomes "vector."
    const Report reports[] = {
        {"a failure wrapping another", std::make_exception_ptr(Error(ErrorCode::NoFileThere, {}, fifo)),
         "ファイル /home/たろう/Foods.kvk は開けません\nこれはﾌｧｲﾙではないので､読みも書き込みもしません."},
        {"a date", std::make_exception_ptr(Error(ErrorCode::NotADate, {text::toCp932("12/19/2026")})),
         "'12/19/2026' は日付ではありません."},
        {"no memory", std::make_exception_ptr(std::bad_alloc()), "メモリが不足しています."},
        {"the standard library's", std::make_exception_ptr(std::length_error("vector")), "vector."},
        {"the silent kind", std::make_exception_ptr(Abort()), nullptr},
    };
    for (const Report& r : reports) {
        test::RecordingDialogs recorder;
        setDialogsForTests(&recorder);
        // The result is false for every failure, the silent one included, so a caller learns of an
        // Abort from the result and not from a box.
        EXPECT_FALSE(guarded([&] { std::rethrow_exception(r.failure); })) << r.what;
        // Taken out before the checks, because the recorder ends with this round and the silent
        // case leaves it early.
        setDialogsForTests(nullptr);
        if (!r.box) {
            EXPECT_TRUE(recorder.boxes.empty()) << r.what;
            continue;
        }
        EXPECT_EQ(recorder.reports(), QStringList{QString::fromUtf8(r.box)}) << r.what;
    }
}

} // namespace
} // namespace kivak::ui
