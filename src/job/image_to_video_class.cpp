/*
 * Sets up a conversion job and routes its reporting. The constructor and Initialize reset every
 * setting through SetDefaults, and Initialize then allocates the path list. The output, window,
 * progress and error methods pass the job's log and window flags to the shared reporting routines.
 * AddImages and SortList choose the loader or the sort by UseListFile and SortMode.
 */
#include "job/image_to_video_class.h"

#include <cstring>

#include "job/reporting.h"
#include "platform/graphics/picture.h"
#include "platform/system/console.h"
#include "platform/system/files.h"
#include "platform/system/interrupt.h"

namespace {

constexpr const char* DefaultAbortFileName = "Abort.vtl";
constexpr const char* DefaultMaskList = "*.jpg,*.jpeg,*.bmp,*.gif,*.ico,*.emf,*.wmf";
constexpr const char* DefaultFourCC = "DIB ";

} // namespace

IMAGE_TO_VIDEO_CLASS::IMAGE_TO_VIDEO_CLASS() {
    SetDefaults();
}

IMAGE_TO_VIDEO_CLASS::~IMAGE_TO_VIDEO_CLASS() {
    // Frees the path list; BackgroundImage is freed with its unique_ptr.
    ImageList.Release();
    ListCapacity = 0;
}

void IMAGE_TO_VIDEO_CLASS::SetDefaults() {
    // A reset drops any allocated list, which is why Initialize calls SetDefaults before it
    // allocates.
    ImageList.Release();
    ListCapacity = 0;
    ImageCount = 0;
    GifLoops = 0;
    TransparentType = 0;
    DrawMethod = 0;
    IncludeAudio = false;
    MaintainAspect = true;
    FitSmallerPics = true;
    LogOpen = false;
    CancelOnAbortFile = false;
    HideCodecDialog = false;
    IncludeBackgroundImage = false;
    UseListFile = false;
    IncludeSubFolders = false;
    OpenOutputFile = false;
    ShowErrorWindows = true;
    OverwriteProtection = false;
    for (char* field :
         {InputFolder, InputListFile, OutputFolder, OutputFile, AudioFile, BackgroundFile})
        field[0] = '\0';
    std::strcpy(AbortFileName, DefaultAbortFileName);
    std::strcpy(MaskList, DefaultMaskList);
    std::strcpy(FourCC, DefaultFourCC);
    OutputWidth = -1;
    OutputHeight = -1;
    SortDepth = -1;
    SortMode = 0;
    ResizeMethod = 3;
    WarningCount = 0;
    FramesPerSecond = 29.97;
    RepeatCount = 1.0;
    // One frame's time at the default rate: 1 / 29.97.
    DisplaySeconds = 0.0333667000333667;
    BorderSizeWidth = 0.0;
    BorderSizeHeight = 0.0;
    PixelFormat = pf24bit;
    // Each reset puts in a new empty background picture and drops the previous one.
    BackgroundImage = std::make_unique<TImage>();
    std::memset(BackgroundColor, 0, sizeof BackgroundColor);
}

bool IMAGE_TO_VIDEO_CLASS::Initialize(int32_t Capacity, std::FILE* RunLogStream) {
    // A capacity below 1 fails before any setting is reset.
    if (Capacity < 1) return false;
    SetDefaults();
    ListCapacity = Capacity;
    LogStream = RunLogStream;
    if (!ImageList.Allocate(Capacity)) {
        // After a failed allocation ListCapacity goes back to 0, so the list offers no room.
        ListCapacity = 0;
        return false;
    }
    return true;
}

int IMAGE_TO_VIDEO_CLASS::AddImages() {
    if (UseListFile) return AddImagesFromFile(InputListFile);
    return AddImagesFromDir(InputFolder);
}

int IMAGE_TO_VIDEO_CLASS::SortList(int First, int End) {
    if (SortMode == 1) return SortListForward(First, End);
    if (SortMode == 2) return SortListBackward(First, End);
    // Any other SortMode keeps the order and returns 0.
    return 0;
}

void IMAGE_TO_VIDEO_CLASS::WriteOutput(const char* Text) {
    WriteOutputTo(Text, LogOpen, LogStream);
}

void IMAGE_TO_VIDEO_CLASS::ShowErrorWindow(const char* Text) {
    ShowErrorWindowWith(Text, LogOpen, ShowErrorWindows);
}

bool IMAGE_TO_VIDEO_CLASS::AbortFileExists() {
    // An interrupt from the console or a request to end stops the run like the marker.
    return InterruptRequested() || FileExists(AbortMarkerPath(OutputFolder, AbortFileName).c_str());
}

void IMAGE_TO_VIDEO_CLASS::WriteProgress(const char* LogLine, const char* ConsoleText) {
    WriteLogOnly(LogLine, LogOpen, LogStream);
    ConsoleProgress(ConsoleText);
}

void IMAGE_TO_VIDEO_CLASS::ReportError(const char* Text, TReportOrder Order) {
    ReportErrorWith(Text, Order, LogOpen, LogStream, ShowErrorWindows);
}
