/*
 * Sends messages from the job and the run driver to the console, the log file and an error window.
 * The caller passes whether the log is open, the log's handle, and whether windows may be shown.
 */
#include "job/reporting.h"

#include <cstring>

#include "platform/classes/format.h"
#include "platform/system/console.h"
#include "platform/system/message_window.h"

void WriteOutputTo(const char* Text, bool LogOpen, std::FILE* Log) {
    ConsoleWrite(Text);
    WriteLogOnly(Text, LogOpen, Log);
}

void WriteLogOnly(const char* Text, bool LogOpen, std::FILE* Log) {
    if (!LogOpen || Log == nullptr) return;
    std::fwrite(Text, 1, std::strlen(Text), Log);
    // Each write is flushed, so the log stays current if the process stops.
    std::fflush(Log);
}

void ShowErrorWindowWith(const char* Text, bool LogOpen, bool ShowWindows) {
    std::string window;
    if (LogOpen) {
        // This line is written even when ShowWindows is false.
        ConsoleWrite("\nSee log file for details.");
        window = Format("%s\nSee log file for details.", Text);
    } else {
        window = Format("%s\nSee output for details.", Text);
    }
    if (ShowWindows) ShowMessageWindow(ErrorCaption, window, mtError, mbOK);
}

void ReportErrorWith(const char* Text, TReportOrder Order, bool LogOpen, std::FILE* Log,
                     bool ShowWindows) {
    // Only one of the two window calls runs, as Order chooses.
    if (Order == TReportOrder::WindowThenText) ShowErrorWindowWith(Text, LogOpen, ShowWindows);
    WriteOutputTo(Text, LogOpen, Log);
    if (Order == TReportOrder::TextThenWindow) ShowErrorWindowWith(Text, LogOpen, ShowWindows);
}

std::string AbortMarkerPath(const char* Folder, const char* Name) {
    return Format("%s/%s", Folder, Name);
}
