/*
 * Reads the command line into the driver's state and the job's settings. ReadStartupOptions
 * handles the error-window switch, the log file and the image limit. ReadRequiredCommands takes
 * the picture folder or list file from /p or /t and the output name from the third argument, and
 * derives the output folder from that name. ReadOptionalCommands walks the OptionRows table
 * through OptionReader, looking each row up anywhere on the command line. Numbers go through
 * ReadInteger and ReadReal, so text that is not a number reads as 0. A return of 0 means go on;
 * any other value is the exit code, given after the error has been reported.
 */
#include "frontend/options.h"

#include <cmath>
#include <cstring>

#include "avi/avi_writer.h"
#include "frames/picture_file.h"
#include "frontend/driver_reporting.h"
#include "frontend/number_text.h"
#include "frontend/run_driver.h"
#include "job/image_to_video_class.h"
#include "platform/classes/format.h"
#include "platform/system/file_identity.h"
#include "platform/system/files.h"
#include "platform/system/message_window.h"
#include "platform/system/path_separators.h"
#include "platform/system/printable_text.h"

namespace {

// The exit code for every value that is too long for its field, whether it comes from the startup,
// required or optional commands.
constexpr int ExitTooLong = 17;

// A value longer than the field it goes to ends the run; the text names the option.
template <typename Report>
bool FitsField(const char* Value, size_t FieldSize, const char* Option, Report report) {
    // Strictly less than FieldSize leaves room for the terminating null: with FieldSize 256,
    // values of up to 255 characters pass, and the message names 255.
    if (std::strlen(Value) < FieldSize) return true;
    const std::string text =
        Format("\nERROR: The value of %s is longer than %zu characters. - main()\n\n", Option,
               FieldSize - 1);
    report(text.c_str());
    return false;
}

void CopyField(char* Field, const char* Value) {
    // The caller must already have checked Value with FitsField against the size of Field.
    std::strcpy(Field, Value);
}

// The list file, sound file or background picture the command line names that Log is, or
// nullptr. The pictures themselves are not known before the folder scan or the list file.
const char* InputNamedByLog(const TFileIdentity& Log, int argc, char** argv) {
    // FindArgument returns 0 when the option is absent, and a value exists only when another
    // argument follows the option.
    auto valueOf = [argc, argv](const char* Lower, const char* Upper) -> const char* {
        const int i = FindArgument(Lower, Upper, argc, argv);
        return i != 0 && i + 1 < argc ? argv[i + 1] : nullptr;
    };
    // The /t list file counts only when /p is absent, just as ReadRequiredCommands prefers /p.
    const char* inputs[] = {FindArgument("/p", "/P", argc, argv) == 0 ? valueOf("/t", "/T")
                                                                      : nullptr,
                            valueOf("-ia", "-IA"), valueOf("-bgi", "-BGI")};
    for (const char* input : inputs)
        if (input != nullptr && Log.SameFileAs(IdentifyFile(input))) return input;
    return nullptr;
}

// Reads the optional commands: each row of OptionRows in turn, wherever its option stands
// on the command line.
class OptionReader {
  public:
    OptionReader(DRIVER_STATE& driver, IMAGE_TO_VIDEO_CLASS& job, int argc, char** argv)
        : driver_(driver), job_(job), argc_(argc), argv_(argv) {}

    int Read();

    DRIVER_STATE& Driver() { return driver_; }
    IMAGE_TO_VIDEO_CLASS& Job() { return job_; }
    // The option as it stands on the command line, and its Index-th value (from 1).
    const char* Option() const { return argv_[position_]; }
    // Value has no bounds check of its own; Read calls Present only when at least ValueCount
    // arguments follow the option.
    const char* Value(int Index = 1) const { return argv_[position_ + Index]; }

    void Warn(const char* text) {
        // A warning is written and counted in WarningCount, and the run goes on.
        job_.WriteOutput(text);
        ++job_.WarningCount;
    }
    int Fail(const char* text, int exitCode) {
        // Fail only reports the error; the caller ends the run by returning the code.
        job_.ReportError(text, TReportOrder::TextThenWindow);
        return exitCode;
    }
    // Copies the option's value into Field of FieldSize characters; a value too long for
    // it ends the run.
    int CopyValue(char* Field, size_t FieldSize) {
        // The lambda drops Fail's return value; CopyValue returns ExitTooLong itself.
        if (!FitsField(Value(), FieldSize, Option(),
                       [this](const char* text) { Fail(text, ExitTooLong); }))
            return ExitTooLong;
        CopyField(Field, Value());
        return 0;
    }

  private:
    DRIVER_STATE& driver_;
    IMAGE_TO_VIDEO_CLASS& job_;
    int argc_;
    char** argv_;
    // Read sets this for each row before running that row's action; it is 0 when the option is
    // absent.
    int position_ = 0; // of the option being read
};

// What an option does; 0 to go on, or the exit code that ends the run after the option
// has reported its error.
using OptionAction = int (*)(OptionReader& Reader);

// One optional command: its two accepted spellings, which must match an argument exactly, how many
// values follow it, and what it does.
struct OptionRow {
    const char* Lower;
    const char* Upper;
    int ValueCount;
    // Written when fewer than ValueCount values follow the option: a warning when
    // MissingExit is 0, otherwise an error that ends the run with MissingExit.
    const char* Missing;
    int MissingExit;
    OptionAction Present;          // the option with its values
    // Of the rows shown, only -fdir uses Absent.
    OptionAction Absent = nullptr; // the option not given
};

constexpr size_t PathSize = IMAGE_TO_VIDEO_CLASS::PathFieldSize;

int ReadFramesPerSecond(OptionReader& r) {
    const double fps = ReadReal(r.Value());
    // The test rejects zero and negative rates; large values are left to RateFitsAviHeader.
    if (!(fps > 0))
        r.Warn("\nWARNING: FPS must be greater than zero. Using default.");
    else if (!RateFitsAviHeader(AviTimeScale, fps))
        r.Warn("\nWARNING: FPS must be from 0.00024 to 42949.67. Using default.");
    else
        r.Job().FramesPerSecond = fps;
    return 0;
}

// A repeat count or a display time that can give frames: a number above zero, and no
// infinity (a value that no frame count can hold).
bool GivesFrames(double value) {
    return value > 0 && std::isfinite(value);
}

int ReadRepeatCount(OptionReader& r) {
    IMAGE_TO_VIDEO_CLASS& job = r.Job();
    const double repeat = ReadReal(r.Value());
    // Seconds are derived from the current FramesPerSecond, which the earlier -fps row has already
    // set, whatever the command-line order: -rt 3 at 25 fps gives 0.12 seconds.
    const double seconds = static_cast<double>(static_cast<long double>(repeat) /
                                               static_cast<long double>(job.FramesPerSecond));
    // Both values are checked: a repeat of 1e308 at 0.001 fps gives a quotient of 1e311, which
    // becomes infinite as a double and is rejected.
    if (!GivesFrames(repeat) || !GivesFrames(seconds)) {
        r.Warn("\nWARNING: Number of times to repeat each frame must be greater than zero. Using "
               "default.");
        return 0;
    }
    // RepeatCount and DisplaySeconds are always set as a pair, so they agree with each other.
    job.RepeatCount = repeat;
    job.DisplaySeconds = seconds;
    return 0;
}

int ReadDisplaySeconds(OptionReader& r) {
    IMAGE_TO_VIDEO_CLASS& job = r.Job();
    const double seconds = ReadReal(r.Value());
    // The reverse of the -rt row: -ds 2 at 25 fps gives a repeat of 50. The -ds row comes later,
    // so it wins when both options are given.
    const double repeat = static_cast<double>(static_cast<long double>(seconds) *
                                              static_cast<long double>(job.FramesPerSecond));
    if (!GivesFrames(seconds) || !GivesFrames(repeat)) {
        r.Warn("\nWARNING: Seconds to display each frame must be greater than zero. Using "
               "default.");
        return 0;
    }
    job.DisplaySeconds = seconds;
    job.RepeatCount = repeat;
    return 0;
}

int ReadAudioFile(OptionReader& r) {
    // IncludeAudio is set only once the path has been copied.
    if (const int code = r.CopyValue(r.Job().AudioFile, PathSize); code != 0) return code;
    r.Job().IncludeAudio = true;
    return 0;
}

int ReadGifOptions(OptionReader& r) {
    const int32_t loops = ReadInteger(r.Value(1));
    const int32_t transparency = ReadInteger(r.Value(2));
    const int32_t drawMethod = ReadInteger(r.Value(3));
    // Loops may be any value that is not negative (ReadInteger clamps at 2147483647); transparency
    // must be 0 to 2, and the draw method 0 or 1.
    if (loops < 0 || transparency < 0 || transparency > 2 || drawMethod < 0 || drawMethod > 1)
        return r.Fail(
            "\nERROR: One or more GIF options are not valid. Options Must be [# of loops (0 - "
            "2billion)][transparency type: 0, 1, or 2] [Draw method: 0, or 1]. - main()\n\n",
            11);
    // The GIF switch lives in the driver's state, while the GIF settings go to the job.
    r.Driver().GifOutput = true;
    r.Job().GifLoops = loops;
    r.Job().TransparentType = transparency;
    r.Job().DrawMethod = drawMethod;
    return 0;
}

int ReadPixelFormat(OptionReader& r) {
    const int32_t bits = ReadInteger(r.Value());
    // Only 8 and 24 are accepted; any other number keeps the default.
    if (bits == 8)
        r.Job().PixelFormat = pf8bit;
    else if (bits == 24)
        r.Job().PixelFormat = pf24bit;
    else
        r.Warn("\nWARNING: Specified pixel format is not valid. Using default.");
    return 0;
}

int ReadResizeMethod(OptionReader& r) {
    const int32_t method = ReadInteger(r.Value());
    if (method >= 1 && method <= 3)
        r.Job().ResizeMethod = method;
    else
        r.Warn("\nWARNING: Specified resize method is not valid. Must be 1, 2, or 3. Using "
               "default.");
    return 0;
}

int ReadBackgroundColor(OptionReader& r) {
    const int32_t red = ReadInteger(r.Value(1));
    const int32_t green = ReadInteger(r.Value(2));
    const int32_t blue = ReadInteger(r.Value(3));
    auto inRange = [](int32_t v) { return v >= 0 && v <= 255; };
    if (!inRange(red) || !inRange(green) || !inRange(blue)) {
        r.Warn("\nWARNING: Specified background color is not valid. Must be r g b (0-255 "
               "each). Using "
               "default.");
        return 0;
    }
    // The colour is stored blue, green, red, the reverse of its order on the command line.
    r.Job().BackgroundColor[0] = static_cast<uint8_t>(blue);
    r.Job().BackgroundColor[1] = static_cast<uint8_t>(green);
    r.Job().BackgroundColor[2] = static_cast<uint8_t>(red);
    return 0;
}

int ReadBackgroundFile(OptionReader& r) {
    if (const int code = r.CopyValue(r.Job().BackgroundFile, PathSize); code != 0) return code;
    r.Job().IncludeBackgroundImage = true;
    return 0;
}

int ReadFourCC(OptionReader& r) {
    const size_t length = std::strlen(r.Value());
    // A length of 0 comes from an empty argument.
    if (length < 1 || length > 4)
        return r.Fail(
            "\nERROR: FourCC option must have 1 to 4 letters. Example: \"-hcd DIVX\" - main()\n\n",
            13);
    IMAGE_TO_VIDEO_CLASS& job = r.Job();
    // Five bytes are written: the code is padded with spaces to four ("DIV" becomes "DIV "), then
    // terminated.
    std::memset(job.FourCC, ' ', 4);
    std::memcpy(job.FourCC, r.Value(), length);
    job.FourCC[4] = '\0';
    // The codec dialog is hidden only when a valid code is given.
    job.HideCodecDialog = true;
    return 0;
}

int CreateOutputFolder(OptionReader& r) {
    // The folder is judged by DirectoryExists afterwards, not by what ForceDirectories returns.
    ForceDirectories(r.Job().OutputFolder);
    if (!DirectoryExists(r.Job().OutputFolder))
        return r.Fail("\nERROR: Unable to force create output directory path. Please make sure "
                      "the requested "
                      "path is legal and that the disk is accessible. - main()\n\n",
                      15);
    return 0;
}

int RequireOutputFolder(OptionReader& r) {
    // Without -fdir, the output folder must already exist.
    if (!DirectoryExists(r.Job().OutputFolder))
        return r.Fail("\nERROR: Output directory path does not exist. Please create the path, or "
                      "use the -fdir "
                      "option to allow Vantrel to create the path for you. - main()\n\n",
                      16);
    return 0;
}

// The optional commands in the order they are read: a later row may overwrite what an
// earlier one set, whatever the order on the command line.
constexpr OptionRow OptionRows[] = {
    {"-w", "-W", 1, "\nWARNING: No output width was specified. Using default.", 0,
     [](OptionReader& r) {
         // The width is taken as read; this row does no range check.
         r.Job().OutputWidth = ReadInteger(r.Value());
         return 0;
     }},
    {"-h", "-H", 1, "\nWARNING: No output height was specified. Using default.", 0,
     [](OptionReader& r) {
         r.Job().OutputHeight = ReadInteger(r.Value());
         return 0;
     }},
    {"-subf", "-SUBF", 0, nullptr, 0,
     [](OptionReader& r) {
         r.Job().IncludeSubFolders = true;
         return 0;
     }},
    {"-fps", "-FPS", 1, "\nWARNING: FPS was not specified. Using default.", 0, ReadFramesPerSecond},
    {"-rt", "-RT", 1,
     "\nWARNING: Number of times to repeat each frame was not specified. Using default.", 0,
     ReadRepeatCount},
    {"-ds", "-DS", 1, "\nWARNING: Seconds to display each frame was not specified. Using default.",
     0, ReadDisplaySeconds},
    {"-ia", "-IA", 1, "\nWARNING: Audio file was not specified. Thisoption will be ignored.", 0,
     ReadAudioFile},
    {"-gif", "-GIF", 3,
     "\nERROR: GIF options not specified. Must be [# of loops] [transparency type: 0,1, or 2] "
     "[Draw method: 0, or 1]. - main()\n\n",
     12, ReadGifOptions},
    {"-sf", "-SF", 0, nullptr, 0,
     [](OptionReader& r) {
         // -sf and -sb both set SortMode; the -sb row comes later, so it wins when both are given.
         r.Job().SortMode = 1;
         return 0;
     }},
    {"-sb", "-SB", 0, nullptr, 0,
     [](OptionReader& r) {
         r.Job().SortMode = 2;
         return 0;
     }},
    {"-sd", "-SD", 1, "\nWARNING: Sort depth not specified. Using default.", 0,
     [](OptionReader& r) {
         r.Job().SortDepth = ReadInteger(r.Value());
         return 0;
     }},
    {"-ar", "-AR", 0, nullptr, 0,
     [](OptionReader& r) {
         r.Job().MaintainAspect = false;
         return 0;
     }},
    {"-zi", "-ZI", 0, nullptr, 0,
     [](OptionReader& r) {
         r.Job().FitSmallerPics = false;
         return 0;
     }},
    {"-bsw", "-BSW", 1, "\nWARNING: Border size width % not specified. Using default.", 0,
     [](OptionReader& r) {
         // A percentage, stored as read.
         r.Job().BorderSizeWidth = ReadReal(r.Value());
         return 0;
     }},
    {"-bsh", "-BSH", 1, "\nWARNING: Border size height % not specified. Using default.", 0,
     [](OptionReader& r) {
         r.Job().BorderSizeHeight = ReadReal(r.Value());
         return 0;
     }},
    {"-pf", "-PF", 1, "\nWARNING: Pixel format not specified. Using default.", 0, ReadPixelFormat},
    {"-rm", "-RM", 1, "\nWARNING: Resize method not specified. Using default.", 0,
     ReadResizeMethod},
    {"-bgc", "-BGC", 3,
     "\nWARNING: Background color not specified. Must be r g b (0-255 each). Using default.", 0,
     ReadBackgroundColor},
    {"-bgi", "-BGI", 1,
     "\nWARNING: Background image file was not specified. This option will be ignored.", 0,
     ReadBackgroundFile},
    {"-of", "-OF", 0, nullptr, 0,
     [](OptionReader& r) {
         r.Job().OpenOutputFile = true;
         return 0;
     }},
    {"-co", "-CO", 0, nullptr, 0,
     [](OptionReader& r) {
         r.Job().CancelOnAbortFile = true;
         return 0;
     }},
    {"-hcd", "-HCD", 1,
     "\nERROR: FourCC option not specified for -hcd. Must be: [-hcd [FourCC]] - main()\n\n", 14,
     ReadFourCC},
    {"-owp", "-OWP", 0, nullptr, 0,
     [](OptionReader& r) {
         r.Job().OverwriteProtection = true;
         return 0;
     }},
    {"-fdir", "-FDIR", 0, nullptr, 0, CreateOutputFolder, RequireOutputFolder},
    {"-sem", "-SEM", 1, "\nWARNING: No extension mask list was specified. Using default", 0,
     [](OptionReader& r) {
         // A mask list that is too long ends the run with ExitTooLong.
         return r.CopyValue(r.Job().MaskList, IMAGE_TO_VIDEO_CLASS::MaskListSize);
     }},
};

int OptionReader::Read() {
    for (const OptionRow& row : OptionRows) {
        // FindArgument returns the first occurrence, so any repeat of an option is not read.
        position_ = FindArgument(row.Lower, row.Upper, argc_, argv_);
        int code = 0;
        if (position_ == 0) {
            if (row.Absent != nullptr) code = row.Absent(*this);
        } else if (position_ + row.ValueCount >= argc_) {
            if (row.MissingExit != 0) return Fail(row.Missing, row.MissingExit);
            // On a warning the option is skipped and the next row is read.
            Warn(row.Missing);
        } else {
            code = row.Present(*this);
        }
        // The first nonzero code stops the reading; later rows are not read.
        if (code != 0) return code;
    }
    return 0;
}

} // namespace

int FindArgument(const char* Lower, const char* Upper, int argc, char** argv) {
    // The search starts at 1, past the program name, so 0 can mean absent.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], Lower) == 0 || std::strcmp(argv[i], Upper) == 0) return i;
    return 0;
}

int ReadStartupOptions(DRIVER_STATE& Driver, int argc, char** argv) {
    // -hew is read first, so the log errors below already respect it.
    if (FindArgument("-hew", "-HEW", argc, argv) != 0) Driver.ShowErrorWindows = false;
    if (const int i = FindArgument("-lf", "-LF", argc, argv); i != 0) {
        // A missing log name is shown only in a window, and not at all with -hew, before the run
        // ends with 3.
        if (i + 1 >= argc) {
            if (Driver.ShowErrorWindows)
                ShowMessageWindow(ErrorCaption,
                                  "ERROR: Please include a file name after the log command (i.e. "
                                  "[-lf Vntrl.log] or "
                                  "[-lf c:\\Vntrl.log])",
                                  mtError, mbOK);
            return 3;
        }
        auto report = [&Driver](const char* text) {
            ReportError(Driver, text, TReportOrder::TextThenWindow);
        };
        if (!FitsField(argv[i + 1], sizeof Driver.LogFile, argv[i], report)) return ExitTooLong;
        // Opening the log empties it: it must not be the output the run replaces, nor an
        // input the command line names.
        const TFileIdentity log = IdentifyFile(argv[i + 1]);
        // The output name is argv[3], which exists only when argc is at least 4.
        if (argc >= 4 && log.SameFileAs(IdentifyFile(argv[3]))) {
            report("\nERROR: The log file and the output file are the same file. Please choose "
                   "a different log file name. - main()\n\n");
            return 4;
        }
        if (const char* input = InputNamedByLog(log, argc, argv); input != nullptr) {
            report(Format("\nERROR: The log file is also an input of this run (%s). Opening it "
                          "would empty that input. Please choose a different log file name. - "
                          "main()\n\n",
                          PrintableText(input).c_str())
                       .c_str());
            return 4;
        }
        if (HoldsAPicture(argv[i + 1])) {
            report(Format("\nERROR: The log file \"%s\" holds a picture. Opening it would empty "
                          "it. Please choose a different log file name. - main()\n\n",
                          PrintableText(argv[i + 1]).c_str())
                       .c_str());
            return 4;
        }
        // The name is copied only after every check has passed, so a rejected file is never
        // opened.
        CopyField(Driver.LogFile, argv[i + 1]);
        if (!OpenLog(Driver)) {
            if (Driver.ShowErrorWindows)
                ShowMessageWindow(
                    ErrorCaption,
                    "ERROR: Unable to open log file for writing. Please make sure that the disk is "
                    "accessible.",
                    mtError, mbOK);
            return 4;
        }
    }
    if (const int i = FindArgument("-mi", "-MI", argc, argv); i != 0) {
        // -mi without a value gives 0, as does a value that is not a number; both fail the check
        // below.
        Driver.MaxImages = i + 1 < argc ? ReadInteger(argv[i + 1]) : 0;
        if (Driver.MaxImages < 1) {
            ReportError(Driver, "\nValue of -mi is not valid. - main()\n\n",
                        TReportOrder::WindowThenText);
            return 5;
        }
    }
    return 0;
}

std::string DeriveOutputFolder(const char* OutputFile, const std::string& CurrentFolder) {
    // strnlen keeps the read within PathFieldSize.
    const std::string name(OutputFile, strnlen(OutputFile, IMAGE_TO_VIDEO_CLASS::PathFieldSize));
    const size_t separator = LastPathSeparator(name);
    // A name with no separator puts the output in the current folder.
    if (separator == std::string::npos) return CurrentFolder;
    // A separator at the very start is the root of the file system.
    if (separator == 0) return "/";
    const std::string part = name.substr(0, separator);
    // An absolute part is kept as it is ("/work/v.avi" gives "/work"); a relative one is joined to
    // the current folder ("out/v.avi" gives CurrentFolder + "/out").
    return part[0] == '/' ? part : CurrentFolder + "/" + part;
}

int ReadRequiredCommands(DRIVER_STATE&, IMAGE_TO_VIDEO_CLASS& Job, int argc, char** argv) {
    constexpr size_t PathSize = IMAGE_TO_VIDEO_CLASS::PathFieldSize;
    auto fail = [&Job](const char* text) { Job.ReportError(text, TReportOrder::TextThenWindow); };
    const char* noInput =
        "\nERROR: No image input was specified. Pleasespecify an input. - main()\n\n";
    // /p wins when both /p and /t are given; /p without a value ends the run with 9, while a
    // missing /t or its value ends it with 8.
    if (const int i = FindArgument("/p", "/P", argc, argv); i != 0) {
        if (i + 1 >= argc) {
            fail(noInput);
            return 9;
        }
        if (!FitsField(argv[i + 1], PathSize, argv[i], fail)) return ExitTooLong;
        CopyField(Job.InputFolder, argv[i + 1]);
    } else {
        const int t = FindArgument("/t", "/T", argc, argv);
        if (t == 0 || t + 1 >= argc) {
            fail(noInput);
            return 8;
        }
        if (!FitsField(argv[t + 1], PathSize, argv[t], fail)) return ExitTooLong;
        CopyField(Job.InputListFile, argv[t + 1]);
        Job.UseListFile = true;
    }
    // The output name is always read from the third argument, wherever /p or /t stands.
    if (argc < 4) {
        Job.ReportError(
            "\nNo output file name was specified. Pleasespecify an output file name. - main()\n\n",
            TReportOrder::WindowThenText);
        return 10;
    }
    if (!FitsField(argv[3], PathSize, "the output name", fail)) return ExitTooLong;
    CopyField(Job.OutputFile, argv[3]);
    // Prepending the current folder can make the folder longer than the output name, so it is
    // checked again.
    const std::string folder = DeriveOutputFolder(Job.OutputFile, CurrentFolder());
    if (!FitsField(folder.c_str(), PathSize, "the output folder", fail)) return ExitTooLong;
    CopyField(Job.OutputFolder, folder.c_str());
    return 0;
}

int ReadOptionalCommands(DRIVER_STATE& Driver, IMAGE_TO_VIDEO_CLASS& Job, int argc, char** argv) {
    return OptionReader(Driver, Job, argc, argv).Read();
}
