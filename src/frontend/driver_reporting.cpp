/*
 * Passes the driver's reporting calls on to the shared reporting functions with the driver's own
 * log stream and window flags, opens the log file the driver names, and ends the run. OpenLog sets
 * LogOpen only once the stream is open. Cleanup closes the stream, clears the log state of both
 * the driver and the job, and then removes the abort marker under the job's output folder.
 */
#include "frontend/driver_reporting.h"

#include "frontend/run_driver.h"
#include "job/image_to_video_class.h"
#include "platform/system/console.h"
#include "platform/system/files.h"
#include "platform/system/printable_text.h"

void WriteOutput(DRIVER_STATE& Driver, const char* Text) {
    WriteOutputTo(Text, Driver.LogOpen, Driver.LogStream);
}

void ShowErrorWindow(DRIVER_STATE& Driver, const char* Text) {
    ShowErrorWindowWith(Text, Driver.LogOpen, Driver.ShowErrorWindows);
}

void ReportError(DRIVER_STATE& Driver, const char* Text, TReportOrder Order) {
    ReportErrorWith(Text, Order, Driver.LogOpen, Driver.LogStream, Driver.ShowErrorWindows);
}

bool OpenLog(DRIVER_STATE& Driver) {
    ConsoleWrite("\nOpening log file ");
    ConsoleWrite(PrintableText(Driver.LogFile));
    ConsoleWrite(" for writing...");
    // Not handed on to the player -of starts, which would hold the log open.
    Driver.LogStream = std::fopen(Driver.LogFile, "we");
    if (Driver.LogStream == nullptr) return false;
    Driver.LogOpen = true;
    WriteLogOnly("\t\t\tVantrel_CL ", true, Driver.LogStream);
    WriteLogOnly(VersionText, true, Driver.LogStream);
    WriteLogOnly(" - Log\n", true, Driver.LogStream);
    ConsoleWrite("\nLog file opened successfully.\n");
    return true;
}

void Cleanup(DRIVER_STATE& Driver, IMAGE_TO_VIDEO_CLASS& Job) {
    try {
        if (Driver.LogStream != nullptr) std::fclose(Driver.LogStream);
        Driver.LogStream = nullptr;
        Driver.LogOpen = false;
        Job.LogOpen = false;
        Job.LogStream = nullptr;
        // With an empty output folder no marker path is formed, so the marker step is skipped; the
        // log is already closed by then.
        if (Job.OutputFolder[0] == '\0') return;
        const std::string marker = AbortMarkerPath(Job.OutputFolder, Job.AbortFileName);
        if (FileExists(marker.c_str())) DeleteFile(marker.c_str());
    } catch (...) {
        // Clean-up never changes how the run ends.
    }
    // Runs outside the try, so the console is flushed after both a normal clean-up and a caught
    // exception.
    ConsoleFlush();
}
