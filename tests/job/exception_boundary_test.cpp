/*
 * Tests RunGuarded and ReportErrorWith. When the body throws, RunGuarded prints an ERROR line with
 * the exception's message and shows it in a window only when asked. It then returns what its
 * second callback returns; without a throw it passes on the body's result. ReportErrorWith shows
 * one error as console text and as a window, in the order the caller picks, and writes only the
 * text to the log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "job/exception_boundary.h"
#include "job/reporting.h"
#include "platform/classes/exception.h"
#include "platform/imaging/graphic_errors.h"
#include "support/window_recorder.h"

namespace {

// What a boundary wrote: the console, and the windows it showed.
struct GuardedRun {
    // The fallback prints a marked text and returns 7, so the console shows its output came after
    // the error line and the result shows it was what got returned.
    GuardedRun(bool showWindows, const std::function<int()>& body) : show(showWindows) {
        testing::internal::CaptureStdout();
        result = RunGuarded(show, body, [] {
            std::fputs("|own text", stdout);
            return 7;
        });
        console = testing::internal::GetCapturedStdout();
    }

    bool show;
    // As a member it is already recording while the constructor body runs the boundary.
    WindowRecorder windows;
    int result = 0;
    std::string console;
};

} // namespace

TEST(ExceptionBoundary, ReportsWhateverReachesItThenTheOperationsOwnText) {
    struct Case {
        const char* kind;
        std::function<int()> body;
        std::string message;
    } cases[] = {
        {"platform exception",
         []() -> int { throw EInvalidGraphic("Invalid BMP picture: unknown compression"); },
         "Invalid BMP picture: unknown compression"},
        {"platform exception without a message", []() -> int { throw EReadError(""); }, ""},
        {"length_error", []() -> int { throw std::length_error("vector::reserve"); },
         "vector::reserve"},
        {"bad_alloc", []() -> int { throw std::bad_alloc(); }, "Out of memory"},
        {"other standard exception",
         []() -> int { throw std::runtime_error("thread pool exhausted"); },
         "thread pool exhausted"},
        {"not an exception class", []() -> int { throw 42; }, ""},
    };
    for (const Case& c : cases) {
        for (const bool show : {true, false}) {
            const GuardedRun run(show, c.body);
            EXPECT_EQ(run.result, 7) << c.kind;
            // The message is printed before the fallback runs. bad_alloc gets a fixed text and a
            // thrown non-exception value gets an empty one.
            EXPECT_EQ(run.console, "\nERROR: " + c.message + "|own text") << c.kind;
            // With windows off nothing is shown, but the console text is the same.
            if (!show) {
                EXPECT_TRUE(run.windows.texts.empty()) << c.kind;
                continue;
            }
            ASSERT_EQ(run.windows.texts.size(), 1u) << c.kind;
            EXPECT_EQ(run.windows.texts[0], c.message) << c.kind;
            EXPECT_EQ(run.windows.captions[0], "Vantrel_CL - Error") << c.kind;
        }
    }
}

TEST(ExceptionBoundary, PassesTheResultOfABodyThatDoesNotThrow) {
    const GuardedRun run(true, [] { return 3; });
    EXPECT_EQ(run.result, 3);
    // The fallback is never called, since its text is absent.
    EXPECT_EQ(run.console, "");
    EXPECT_TRUE(run.windows.texts.empty());
}

TEST(ExceptionBoundary, PlatformExceptionsAreStandardExceptions) {
    const EFOpenError error("Cannot open file x.bmp");
    const std::exception& standard = error;
    // what() returns the message given to the constructor, so code that catches std::exception
    // sees the same text.
    EXPECT_STREQ(standard.what(), "Cannot open file x.bmp");
}

TEST(ReportError, PairsTextAndWindowInTheGivenOrder) {
    // With a log open the window routine writes its own console line, which shows where
    // the window came in the pair.
    struct Case {
        TReportOrder order;
        std::string console;
    } cases[] = {
        {TReportOrder::WindowThenText, "\nSee log file for details.\nERROR: x - f()\n\n"},
        {TReportOrder::TextThenWindow, "\nERROR: x - f()\n\n\nSee log file for details."},
    };
    for (const Case& c : cases) {
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        WindowRecorder windows;
        testing::internal::CaptureStdout();
        ReportErrorWith("\nERROR: x - f()\n\n", c.order, true, log, true);
        // The console order follows the order argument, while the window text is the text plus the
        // log note in both cases.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
        ASSERT_EQ(windows.texts.size(), 1u);
        EXPECT_EQ(windows.texts[0], "\nERROR: x - f()\n\n\nSee log file for details.");
        // Reads the log back from the start; the buffer keeps room for a terminating zero, and
        // only the read count of bytes is compared.
        std::rewind(log);
        char logged[64] = {};
        const size_t read = std::fread(logged, 1, sizeof logged - 1, log);
        EXPECT_EQ(std::string(logged, read), "\nERROR: x - f()\n\n") << "the log has the text only";
        std::fclose(log);
    }
}
