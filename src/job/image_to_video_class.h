#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "job/image_list_class.h"
#include "job/path_list_storage.h"
#include "job/reporting.h"
#include "platform/imaging/pixel_types.h"

class TBitmap;
class TImage;

// The conversion job: every setting of the run, the path list and the run's counters.
// Operations return 0 on success, -1 when the abort marker stopped them, or their own
// positive failure code after reporting their own error. Each group of operations below
// names the files that define it: the job's own in job/, the others in the folder of the
// subsystem they belong to.
class IMAGE_TO_VIDEO_CLASS {
  public:
    static constexpr int PathFieldSize = 1024;
    static constexpr int AbortFileNameSize = 256;
    static constexpr int MaskListSize = 500;
    static constexpr int FourCCSize = 5;

    int32_t ListCapacity = 0;
    int32_t ImageCount = 0;
    int32_t GifLoops = 0;
    int32_t TransparentType = 0;
    int32_t DrawMethod = 0;
    bool IncludeAudio = false;
    bool MaintainAspect = true;
    bool FitSmallerPics = true;
    bool LogOpen = false;
    bool CancelOnAbortFile = false;
    bool HideCodecDialog = false;
    bool IncludeBackgroundImage = false;
    bool UseListFile = false;
    bool IncludeSubFolders = false;
    bool OpenOutputFile = false;
    bool ShowErrorWindows = true;
    bool OverwriteProtection = false;
    char InputFolder[PathFieldSize] = {};
    char InputListFile[PathFieldSize] = {};
    char OutputFolder[PathFieldSize] = {};
    char OutputFile[PathFieldSize] = {};
    char AudioFile[PathFieldSize] = {};
    char BackgroundFile[PathFieldSize] = {};
    char AbortFileName[AbortFileNameSize] = {};
    char MaskList[MaskListSize] = {};
    char FourCC[FourCCSize] = {};
    int32_t OutputWidth = -1;
    int32_t OutputHeight = -1;
    int32_t SortDepth = -1;
    int32_t SortMode = 0;
    int32_t ResizeMethod = 3;
    int32_t WarningCount = 0;
    double FramesPerSecond = 29.97;
    double RepeatCount = 1.0;
    double DisplaySeconds = 0.0333667000333667;
    double BorderSizeWidth = 0.0;
    double BorderSizeHeight = 0.0;
    std::FILE* LogStream = nullptr;
    TPixelFormat PixelFormat = pf24bit;
    std::unique_ptr<TImage> BackgroundImage;
    uint8_t BackgroundColor[4] = {0, 0, 0, 0};
    PathListStorage ImageList;

    IMAGE_TO_VIDEO_CLASS();
    ~IMAGE_TO_VIDEO_CLASS();
    IMAGE_TO_VIDEO_CLASS(const IMAGE_TO_VIDEO_CLASS&) = delete;
    IMAGE_TO_VIDEO_CLASS& operator=(const IMAGE_TO_VIDEO_CLASS&) = delete;

    // Settings and dispatch: job/image_to_video_class.cpp.
    void SetDefaults();
    // Resets every setting and allocates a list of Capacity entries; false when the
    // capacity is below 1 or the list cannot be allocated.
    bool Initialize(int32_t Capacity, std::FILE* RunLogStream);

    int AddImages();
    int SortList(int First, int End);

    // Reporting (console, log, error windows) and the abort marker:
    // job/image_to_video_class.cpp, on the routines in job/reporting.h. AbortFileExists is
    // also true once the console interrupted the run or it was asked to end.
    void WriteOutput(const char* Text);
    void ShowErrorWindow(const char* Text);
    bool AbortFileExists();
    // A progress step: LogLine to the log only (when open), ConsoleText and a carriage
    // return to the console only.
    void WriteProgress(const char* LogLine, const char* ConsoleText);
    // An operation's own error text: WriteOutput and ShowErrorWindow in Order.
    void ReportError(const char* Text, TReportOrder Order);

    // Gathering and ordering the pictures: the list file in job/list_file_reader.cpp, the
    // folder scan in job/folder_scan.cpp, the sort in job/path_sort.cpp.
    int AddImagesFromFile(const char* FileName);
    int AddImagesFromDir(const char* Folder);
    // Scans Folder (and, with IncludeSubFolders, every folder below it) into the list;
    // 0 done, 1 enumeration failed, -1 aborted, -100 the list became full.
    int SearchForFiles(const char* Folder, int& Loaded, int& FilesSeen);
    // Whether Mask occurs anywhere in MaskList, letters compared without case.
    bool MaskInList(const char* Mask);
    int SortListForward(int First, int End);
    int SortListBackward(int First, int End);

    // Frames: frames/load_image.cpp, frames/get_aspected_image.cpp,
    // frames/resize_bilinear.cpp and frames/resize_smooth.cpp.
    // A picture whose data is damaged but readable is used, with a counted warning unless
    // WarnOfDamage is false (a first look that is not yet the frame's load).
    int LoadImage(TImage* Holder, const char* FileName, bool WarnOfDamage = true);
    // Composes one output frame in Target's bitmap: FrameWidth x FrameHeight in the
    // background colour, the background picture stretched over it, the picture of Source
    // fitted inside the borders (percent) and centred, converted to Format. Source and
    // Target may be the same holder. 0 done, 1 failed (reported).
    int GetAspectedImage(TImage* Source, TImage* Target, TImage* Background, double FrameWidth,
                         double FrameHeight, float BorderWidth, float BorderHeight,
                         TPixelFormat Format, uint8_t KeepAspect, uint8_t FitSmaller, int Method);
    // SourceRect of Source resampled into TargetRect of Target by interpolating four
    // neighbours; target pixels outside TargetRect keep their content. Returns 0.
    int ResizeBilinear(TBitmap* Source, const TRect& SourceRect, TBitmap* Target,
                       const TRect& TargetRect);
    // All of Source resampled into all of Target, both 24-bit, with 15-bit fixed-point
    // weights of four neighbours. Returns 0.
    int ResizeSmooth(TBitmap* Source, TBitmap* Target);

    // Output: avi/compile_avi.cpp and gif/compile/compile_gif.cpp; the output's check in
    // job/output_guard.cpp.
    // Refuses an output that would destroy something before anything is deleted: an
    // OutputFile that is a pipe, device or socket, or that names an input of this run (a
    // listed picture, the background picture, the WAV file, the list file or the log), by
    // path, link or any other spelling. Reports the error (window, then text) naming
    // Operation and returns true when refused.
    bool RefuseOutputFile(const char* Operation);
    int CompileAVI();
    int CompileGIF();
};
