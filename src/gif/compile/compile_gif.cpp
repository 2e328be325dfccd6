/*
 * Turns the job's list of pictures into an animated GIF file. GifCompile::Run checks the output
 * and the list through TCompileSteps, settles the frame size and timing, and refuses to go on
 * before any file is deleted if a check fails. It then loads each picture, fits it onto
 * frameBitmap_ and adds it to the document as one or more frames. Fractional repeat counts and
 * delays are carried from frame to frame. The finished document has its colour tables merged into
 * one and is written through a replacement file. CompileGIF runs all of this under RunGuarded,
 * whose failure path reports an error and returns 1.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "frames/compile_steps.h"
#include "frames/picture_read_ahead.h"
#include "gif/gif_image.h"
#include "job/exception_boundary.h"
#include "job/image_to_video_class.h"
#include "job/reporting.h"
#include "platform/classes/format.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/system/files.h"
#include "platform/system/printable_text.h"
#include "platform/system/replacement_file.h"
#include "platform/system/shell_open.h"

namespace {

// Appended to messages to name the operation they come from.
constexpr const char* Operation = " - IMAGE_TO_VIDEO_CLASS::CompileGIF()\n\n";
// The largest delay and loop count the 16-bit fields of a GIF file hold.
constexpr long double LargestWord = 65535;
// The largest side of a GIF's logical screen and frames.
constexpr int LargestGifSide = 65535;

// trunc(Value), held within the range of an int (NaN gives 0).
int TruncToInt(long double Value) {
    // NaN is caught first because it fails both comparisons below, and converting it to int would
    // be undefined.
    if (std::isnan(Value)) return 0;
    if (Value >= INT_MAX) return INT_MAX;
    if (Value <= INT_MIN) return INT_MIN;
    return static_cast<int>(Value);
}

// trunc(Counter / Total x 100 - 1): the tenth of ten frames shows 99; a list too short
// for a single frame shows 99 too.
int Percent(long double counter, int total) {
    // A total of zero or less returns 99, so no division by zero happens.
    if (total <= 0) return 99;
    // For example, frame 1 of 10 shows 10 − 1 = 9, and frame 10 of 10 shows 99; 100% is written
    // only once the file is saved.
    return TruncToInt(counter / total * 100 - 1);
}

class GifCompile {
  public:
    explicit GifCompile(IMAGE_TO_VIDEO_CLASS& job) : job_(job), steps_(job, "GIF", Operation) {}
    int Run();

  private:
    void Write(const std::string& text) { job_.WriteOutput(text.c_str()); }

    void SetUp();
    void WriteSettings();
    int AddFrames(const char* path);
    void AddFrame();
    void Save();

    IMAGE_TO_VIDEO_CLASS& job_;
    TCompileSteps steps_;
    std::unique_ptr<TBitmap> frameBitmap_;
    std::unique_ptr<TImage> workImage_;
    std::unique_ptr<TGIFImage> document_;

    // totalFrames_ is trunc(ImageCount × RepeatCount), for example trunc(4 × 2.5) = 10.
    int totalFrames_ = 0;
    // frameDelay_ is in hundredths of a second, the unit of a GIF frame delay.
    double frameDelay_ = 0.0;
    bool transparent_ = false;
    TDisposalMethod disposal_ = dmNoDisposal;
    int wholeRepeat_ = 0;
    float borderWidth_ = 0.0f;
    float borderHeight_ = 0.0f;
    // repeatCarry_ and delayCarry_ hold the fractional repeats and delays not yet spent, and
    // frameCounter_ is the number of the frame being added, starting at 1.
    double repeatCarry_ = 0.0;
    double delayCarry_ = 0.0;
    double frameCounter_ = 1.0;
    int unloadedPictures_ = 0;
};

int GifCompile::Run() {
    frameBitmap_ = std::make_unique<TBitmap>();
    workImage_ = std::make_unique<TImage>();
    document_ = std::make_unique<TGIFImage>();
    Write("\nPreparing to compile images to GIF animation...");
    // An output that would destroy an input of the run, or that is no file, is refused
    // before anything is deleted.
    if (job_.RefuseOutputFile("IMAGE_TO_VIDEO_CLASS::CompileGIF()")) return 6;
    if (const int result = steps_.ProtectExistingFile("\nOverwrite approved."); result != 0)
        return result;
    if (const int result = steps_.LoadBackground(); result != 0) return result;
    if (const int result = steps_.RefuseEmptyList(); result != 0) return result;
    Write("\nSetting up GIF animation...");
    totalFrames_ = TruncToInt(static_cast<long double>(job_.ImageCount) * job_.RepeatCount);
    // A first picture that cannot be read gives no size to use, and a size a GIF cannot
    // hold gives no frames: the run ends before any file is touched.
    if (!steps_.SettleOutputSize(workImage_.get())) return 7;
    if (!steps_.CheckFrameSize(LargestGifSide)) return 7;
    SetUp();
    WriteSettings();
    // The abort check comes before DeleteExistingFile, so an abort during setup leaves the old
    // output in place.
    if (steps_.Aborted()) return -1;
    steps_.DeleteExistingFile();

    Write("\nCompiling GIF file...\n");
    TPictureReadAhead pictures(job_);
    for (int i = 0; i < job_.ImageCount; ++i) {
        const char* path = job_.ImageList[i].Path;
        // The abort flag is polled on pictures 1, 11, 21 and so on, as well as after each frame in
        // AddFrames.
        if (i % 10 == 1 && steps_.Aborted()) return -1;
        // A picture that cannot be loaded has said so; its frames show the background.
        if (pictures.Load(workImage_.get(), i) != 0) {
            workImage_->AssignEmpty();
            ++unloadedPictures_;
        }
        // The loaded picture is fitted in place, with workImage_ as both source and target, at the
        // output size over the background.
        if (job_.GetAspectedImage(workImage_.get(), workImage_.get(), job_.BackgroundImage.get(),
                                  job_.OutputWidth, job_.OutputHeight, borderWidth_, borderHeight_,
                                  job_.PixelFormat, static_cast<uint8_t>(job_.MaintainAspect),
                                  static_cast<uint8_t>(job_.FitSmallerPics),
                                  job_.ResizeMethod) != 0)
            return steps_.Report("\n\nERROR: Unable to obtain aspected image. ", 5);
        TBitmap& fitted = workImage_->Picture().Bitmap();
        // The fitted picture is drawn into frameBitmap_ at the job's pixel format, and that bitmap
        // is what AddFrame hands to the document.
        frameBitmap_->SetPixelFormat(job_.PixelFormat);
        frameBitmap_->SetSize(fitted.Width(), fitted.Height());
        frameBitmap_->Canvas().Draw(0, 0, &fitted);
        if (const int result = AddFrames(path); result != 0) return result;
    }
    if (unloadedPictures_ > 0) {
        Write(Format("\nWARNING: %d images could not be loaded; their frames show only the "
                     "background. - IMAGE_TO_VIDEO_CLASS::CompileGIF()\n",
                     unloadedPictures_));
        // The warning count rises once, however many pictures failed.
        ++job_.WarningCount;
    }

    Write("\nImages compiled successfully. Optimizing GIF...");
    // The colour tables are merged before saving, so the file gets one global table.
    document_->OptimizeColorMap();
    Write("\nGIF optimized.");
    Write(Format("\nSaving GIF to file: %s...", PrintableText(job_.OutputFile).c_str()));
    Save();
    Write("\nGIF saved to file.");
    Write("\n100% - Process completed successfuly.");
    // The document and bitmaps are released before the output is opened.
    document_.reset();
    frameBitmap_.reset();
    workImage_.reset();
    // A result of 32 or less from the play verb falls back to the open verb.
    if (job_.OpenOutputFile && ShellExecute("play", job_.OutputFile) <= 32)
        ShellExecute("open", job_.OutputFile);
    return 0;
}

void GifCompile::SetUp() {
    Write(Format("\nOutput Width set to: %d", job_.OutputWidth));
    Write(Format("\nOutput Height set to: %d", job_.OutputHeight));
    // For example, 15 fps gives 100 / 15 = 6.67 hundredths and 24 fps gives 4.17.
    frameDelay_ = static_cast<double>(1.0L / job_.FramesPerSecond * 100);
    transparent_ = job_.TransparentType > 0;
    // Draw method 0, "draw each frame new", restores the previous frame; any other value draws on
    // top.
    disposal_ = job_.DrawMethod == 0 ? dmPrevious : dmNoDisposal;
    wholeRepeat_ = TruncToInt(job_.RepeatCount);
    borderWidth_ = static_cast<float>(job_.BorderSizeWidth);
    borderHeight_ = static_cast<float>(job_.BorderSizeHeight);
    // ImportBitmap reads this setting when a frame's bitmap is not 1-, 4- or 8-bit.
    document_->ColorReduction = rmQuantize;
}

void GifCompile::WriteSettings() {
    Write(Format("\nFrames Per Second set to: %f", job_.FramesPerSecond));
    Write(Format("\nTransparent Type set to: %d", job_.TransparentType));
    Write(disposal_ == dmPrevious ? "\nDraw Method set to: Draw each frame new."
                                  : "\nDraw Method set to: Draw on top of previous frame.");
    Write(Format("\nBorder Size Width %% set to: %f\nBorder Size Height %% set to: %f",
                 static_cast<double>(borderWidth_), static_cast<double>(borderHeight_)));
    Write(Format("\nMaintain Aspect set to: %d", job_.MaintainAspect ? 1 : 0));
    Write(Format("\nFit Smaller Pics to Screen set to: %d", job_.FitSmallerPics ? 1 : 0));
    Write(Format("\nResize Method set to: %d%s", job_.ResizeMethod,
                 ResizeMethodName(job_.ResizeMethod)));
    Write(Format("\nRepeat Value calculated to: %f", job_.RepeatCount));
    Write(job_.PixelFormat == pf8bit ? "\nPixel Format set to: 8bit"
                                     : "\nPixel Format set to: 24bit");
    Write("\nNOTE: GIF files only support 256 colors, or 8bit. However, higher input bitrates "
          "will allow for better color optimizaton, but bigger file size.");
}

int GifCompile::AddFrames(const char* path) {
    // For example, RepeatCount 2.5 with wholeRepeat_ 2 gives carries of 0.5 then 1.0, so the
    // pictures get 2, 3, 2, 3 frames; the carry drops back by 1 once it reaches it.
    repeatCarry_ = static_cast<double>(static_cast<long double>(job_.RepeatCount) - wholeRepeat_ +
                                       repeatCarry_);
    const int frames = TruncToInt(static_cast<long double>(wholeRepeat_) + repeatCarry_);
    if (repeatCarry_ >= 1.0) repeatCarry_ -= 1.0;
    const std::string shown = PrintableText(path);
    for (int k = 0; k < frames; ++k) {
        AddFrame();
        // The percent and the count shown use frameCounter_, which is advanced only after the
        // frame is written out.
        const int percent = Percent(frameCounter_, totalFrames_);
        const int done = TruncToInt(frameCounter_);
        job_.WriteProgress(
            Format("\n%d%% - Compiled %d of %d: %s", percent, done, totalFrames_, shown.c_str())
                .c_str(),
            Format("%d%% - Compiled %d of %d", percent, done, totalFrames_).c_str());
        if (steps_.Aborted()) return -1;
        frameCounter_ += 1.0;
    }
    return 0;
}

void GifCompile::AddFrame() {
    const int index = document_->Add(*frameBitmap_);
    TGIFSubImage* frame = document_->Frames->GetImage(index);
    // Only the first frame carries the loop extension, which sets the loop count for the whole
    // animation.
    if (index == 0) {
        auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
        // A count past what the file holds loops as often as it can say, not for ever.
        loop->LoopCount = static_cast<uint16_t>(std::clamp(job_.GifLoops, 0, 65535));
        frame->ExtensionList->Add(std::move(loop));
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
    // The delay is the whole part of frameDelay_ plus the carried fraction. At 15 fps the first
    // three frames get 6, 6 and 7 hundredths as the carry grows from 0 to 0.67 and then 1.33.
    const long double delay = std::trunc(std::trunc(static_cast<long double>(frameDelay_)) +
                                         static_cast<long double>(delayCarry_));
    // A delay past what the file holds is the longest it can say.
    control->SetDelay(static_cast<uint16_t>(TruncToInt(std::clamp(delay, 0.0L, LargestWord))));
    // Transparency type 1 takes the colour index of the top-left pixel and type 2 that of the
    // pixel at row height − 1. Disposal is set only on transparent frames.
    if (transparent_) {
        control->SetTransparent(true);
        if (job_.TransparentType == 1)
            control->SetTransparentColorIndex(frame->GetPixel(0, 0));
        else if (job_.TransparentType == 2)
            control->SetTransparentColorIndex(frame->GetPixel(0, frame->GetBounds(4) - 1));
        control->SetDisposal(disposal_);
    }
    frame->ExtensionList->Add(std::move(control));
    // The whole hundredth spent in this frame's delay is taken off the carry before the new
    // fraction is added.
    if (delayCarry_ >= 1.0) delayCarry_ -= 1.0;
    delayCarry_ = static_cast<double>(static_cast<long double>(delayCarry_) + frameDelay_ -
                                      std::trunc(static_cast<long double>(frameDelay_)));
    document_->Pack();
}

// The document goes to a new file beside the output, which replaces the output only when
// it is complete; a failure leaves no file behind.
void GifCompile::Save() {
    TReplacementFile file(job_.OutputFile);
    document_->SaveToStream(file);
    // Commit is reached only if SaveToStream returns normally.
    file.Commit();
}

} // namespace

int IMAGE_TO_VIDEO_CLASS::CompileGIF() {
    return RunGuarded(
        *this, [this] { return GifCompile(*this).Run(); },
        [this] {
            // The error goes first to a window, then to the text output, and the run returns 1.
            const std::string text = std::string("\n\nERROR: Unable to compile GIF. ") + Operation;
            ReportError(text.c_str(), TReportOrder::WindowThenText);
            return 1;
        });
}
