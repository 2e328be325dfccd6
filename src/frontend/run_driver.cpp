/*
 * Drives one command-line run to a process exit code. Help and version requests return at once;
 * otherwise start-up options, job initialization, command reading, image gathering, sorting and
 * GIF or AVI compiling run in that order. Run keeps references to the driver state and the job
 * plus the arguments. Guard wraps the stretches that can throw, so that an exception is reported
 * and ends the run with a fixed code. Past the start-up options, failures go through Abort, which
 * writes the aborted exit line and calls Cleanup.
 */
#include "frontend/run_driver.h"

#include <cstdio>
#include <cstring>

#include "frontend/driver_reporting.h"
#include "frontend/help_screen.h"
#include "frontend/options.h"
#include "job/exception_boundary.h"
#include "job/image_to_video_class.h"
#include "platform/classes/format.h"
#include "platform/system/clock.h"
#include "platform/system/console.h"
#include "platform/system/interrupt.h"

namespace {

// Returned when AddImages or SortList report -1 or the abort file exists, apart from their other
// failure codes 18 and 19.
constexpr int ExitAborted = -1;

// Counts from 7 down to 1, one second apiece, rewriting the same console line after each carriage
// return, so the help stays on screen for about seven seconds.
void ExitCountdown() {
    ConsoleWrite("\n");
    for (int n = 7; n >= 1; --n) {
        ConsoleWrite(Format("Exiting in %d seconds... ", n));
        ConsoleFlush();
        Sleep(1000);
        ConsoleWrite("\r");
    }
    ConsoleFlush();
}

// Exact, case-sensitive match, so "Help" or "-h" is not a help request.
bool IsHelpRequest(const char* argument) {
    for (const char* word : {"help", "HELP", "/?", "?", "--help"})
        if (std::strcmp(argument, word) == 0) return true;
    return false;
}

class Run {
  public:
    Run(DRIVER_STATE& driver, IMAGE_TO_VIDEO_CLASS& job, int argc, char** argv)
        : driver_(driver), job_(job), argc_(argc), argv_(argv) {}

    int Execute();

  private:
    // Every failure path after the start-up options ends here: the aborted line, then Cleanup, and
    // the code is passed through unchanged.
    int Abort(int code) {
        WriteOutput(driver_, "\n\nExit - Aborted");
        Cleanup(driver_, job_);
        return code;
    }
    // A guarded stretch: an exception leaving it is reported (the exception window, the
    // message on the console), then the stretch's own text in its order, and the run ends
    // with Code.
    template <typename Stretch>
    int Guard(const char* ownText, TReportOrder order, int code, Stretch stretch) {
        return RunGuarded(driver_.ShowErrorWindows, stretch, [&] {
            ReportError(driver_, ownText, order);
            return Abort(code);
        });
    }

    int InitializeJob();
    int ReadCommands();
    int Compile();

    DRIVER_STATE& driver_;
    IMAGE_TO_VIDEO_CLASS& job_;
    int argc_;
    char** argv_;
};

constexpr const char* AllocationText =
    "\nERROR: Unable to allocate memory for image list. - main()\n\n";
constexpr const char* CommandsText = "\nError occured while retrieving commands. - main()\n\n";
constexpr const char* OutputText = "\nError occured while processing output. - main()\n\n";

int Run::Execute() {
    // Set before the start-up options are read, and later handed to the job's Initialize with the
    // log stream.
    driver_.MaxImages = 100000;
    SetConsoleTitle(Format("Vantrel_CL %s    Orlend Software", VersionText).c_str());
    // No arguments beyond the program name: help, then the countdown, exit code 0.
    if (argc_ < 2) {
        PrintHelp();
        ExitCountdown();
        return 0;
    }
    if (IsHelpRequest(argv_[1])) {
        PrintHelp();
        ConsoleFlush();
        return 0;
    }
    if (std::strcmp(argv_[1], "--version") == 0) {
        ConsoleWrite(Format("Vantrel_CL %s\n", VersionText));
        ConsoleFlush();
        return 0;
    }
    // From here on an interrupt stops the run at its next stopping point, so that the
    // output is completed.
    CatchInterrupts();

    const int startup = ReadStartupOptions(driver_, argc_, argv_);
    // Codes 3 and 4 end without Cleanup and write the exit line straight to the console. Any other
    // nonzero code goes through Abort.
    if (startup == 3 || startup == 4) {
        ConsoleWrite("\n");
        ConsoleWrite("\n\nExit - Aborted");
        ConsoleFlush();
        return startup;
    }
    if (startup != 0) return Abort(startup);

    // An exception here ends the run with 7, the same code as a failed Initialize inside the
    // stretch, but with the text reported before the window.
    if (const int result = Guard(AllocationText, TReportOrder::TextThenWindow, 7,
                                 [this] { return InitializeJob(); });
        result != 0)
        return result;
    // An exception while reading commands gives 17; ordinary reading failures keep the codes the
    // readers return.
    if (const int result = Guard(CommandsText, TReportOrder::WindowThenText, 17,
                                 [this] { return ReadCommands(); });
        result != 0)
        return result;

    // A -1 from gathering gives -1, and any other nonzero result gives 18.
    const int added = job_.AddImages();
    if (added == -1) return Abort(ExitAborted);
    if (added != 0) return Abort(18);
    // Sorts the whole list, from index 0 over all ImageCount images.
    const int sorted = job_.SortList(0, job_.ImageCount);
    if (sorted == -1) return Abort(ExitAborted);
    if (sorted != 0) return Abort(19);
    // Checked after sorting and before compiling, so an abort file stops the run before any output
    // is compiled.
    if (job_.AbortFileExists()) {
        WriteOutput(driver_, "\n\nAborted per user request.");
        return Abort(ExitAborted);
    }
    // An exception while compiling ends with 2; an ordinary compile failure gives 20 for GIF or 21
    // for AVI.
    if (const int result =
            Guard(OutputText, TReportOrder::WindowThenText, 2, [this] { return Compile(); });
        result != 0)
        return result;

    // A log the disk would not take is incomplete: the run says so where it still can.
    if (driver_.LogOpen && driver_.LogStream != nullptr && std::ferror(driver_.LogStream)) {
        ConsoleWrite("\nWARNING: The log file could not be written completely. Please make sure "
                     "the disk is not full. - main()\n");
        // Counting the incomplete log as a warning turns an otherwise successful run into exit
        // code 1.
        ++job_.WarningCount;
    }
    // Exit code 0 only when no warnings were counted; otherwise 1, with the count in the exit
    // line.
    if (job_.WarningCount == 0) {
        WriteOutput(driver_, "\n\nExit - Success");
        Cleanup(driver_, job_);
        return 0;
    }
    WriteOutput(driver_, Format("\n\nExit - Warnings %d", job_.WarningCount).c_str());
    Cleanup(driver_, job_);
    return 1;
}

int Run::InitializeJob() {
    WriteOutput(driver_, "\nInitializing video class...");
    if (!job_.Initialize(driver_.MaxImages, driver_.LogStream)) {
        ReportError(driver_, AllocationText, TReportOrder::TextThenWindow);
        return Abort(7);
    }
    WriteOutput(driver_, "\nVideo class initialized.\n");
    return 0;
}

int Run::ReadCommands() {
    // The job receives the driver's log and error-window flags before any command is read.
    job_.LogOpen = driver_.LogOpen;
    job_.ShowErrorWindows = driver_.ShowErrorWindows;
    WriteOutput(driver_, "\nGetting required commands in order of priority...");
    if (const int code = ReadRequiredCommands(driver_, job_, argc_, argv_); code != 0)
        return Abort(code);
    WriteOutput(driver_, "\nRetrieved required commands.\n");
    // Optional commands are read only when there are five or more arguments, counting the program
    // name.
    if (argc_ >= 5) {
        WriteOutput(driver_, "\nGetting optional commands...");
        if (const int code = ReadOptionalCommands(driver_, job_, argc_, argv_); code != 0)
            return Abort(code);
        WriteOutput(driver_, "\nRetrieved optional commands.\n");
    }
    return 0;
}

int Run::Compile() {
    // Any nonzero result from the chosen compiler aborts the run, with 20 for GIF or 21 for AVI.
    if (driver_.GifOutput) return job_.CompileGIF() != 0 ? Abort(20) : 0;
    return job_.CompileAVI() != 0 ? Abort(21) : 0;
}

} // namespace

// Wraps the given state and job in a temporary Run. Its result is the process exit code.
int RunDriver(DRIVER_STATE& Driver, IMAGE_TO_VIDEO_CLASS& Job, int argc, char** argv) {
    return Run(Driver, Job, argc, argv).Execute();
}
