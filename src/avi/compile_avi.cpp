#include <cfenv>
#include <climits>
#include <exception>
#include <memory>
#include <string>

#include "avi/avi_writer.h"
#include "avi/wave_file.h"
#include "frames/compile_steps.h"
#include "frames/picture_read_ahead.h"
#include "job/exception_boundary.h"
#include "job/image_to_video_class.h"
#include "job/reporting.h"
#include "platform/classes/format.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/system/console.h"
#include "platform/system/files.h"
#include "platform/system/message_window.h"
#include "platform/system/printable_text.h"
#include "platform/system/shell_open.h"

namespace {

constexpr const char* Operation = " - IMAGE_TO_VIDEO_CLASS::CompileAVI()\n\n";
// The result when the AVI file could not be written or completed.
constexpr int FileNotWritten = 5;

// The frames an AVI file can count: its frame numbers are 32-bit signed.
constexpr int MostFrames = 0x7FFFFFFF;
// The longest frame side: the stream header keeps the frame's rectangle in 16-bit signed
// fields.
constexpr int MostFrameSide = 32767;

// trunc(Done / Total x 100); a list too short for a single frame shows 100.
int Percent(long double done, int total) {
    if (total <= 0) return 100;
    const long double percent = done / total * 100;
    return percent >= INT_MAX ? INT_MAX : static_cast<int>(percent);
}

const char* PixelFormatLine(TPixelFormat format) {
    switch (format) {
    case pf32bit:
        return "\nPixel Format set to: 32bit";
    case pf24bit:
        return "\nPixel Format set to: 24bit";
    case pf16bit:
        return "\nPixel Format set to: 16bit";
    case pf8bit:
        return "\nPixel Format set to: 8bit";
    case pf4bit:
        return "\nPixel Format set to: 4bit";
    default:
        return "\nPixel Format set to: Unknown";
    }
}

class AviCompile {
  public:
    explicit AviCompile(IMAGE_TO_VIDEO_CLASS& job) : job_(job), steps_(job, "AVI", Operation) {}
    int Run();

  private:
    void Write(const std::string& text) { job_.WriteOutput(text.c_str()); }
    void ProgressLine() {
        ConsoleProgress(Format("%d%% - Compiled %d of %d", Percent(framesWritten_, totalFrames_),
                               static_cast<int>(framesWritten_), totalFrames_));
    }

    void WriteSettings();
    // The pictures loaded, fitted and written; the result of the compile so far.
    int WriteAllFrames();
    int PrepareStream();
    int AddAudio();
    int AskToContinueWithoutAudio(const std::string& error, int hiddenResult);
    // Loads and fits picture i into the frame bitmap; the stream is set up at the first.
    int MakeFrame(TPictureReadAhead& pictures, int i);
    int WriteFrames(const char* path);
    void ReportFileNotWritten();

    IMAGE_TO_VIDEO_CLASS& job_;
    TCompileSteps steps_;
    std::unique_ptr<TBitmap> frameBitmap_;
    std::unique_ptr<TImage> workImage_;
    AviWriterHandle writer_;
    int totalFrames_ = 0;
    int wholeRepeat_ = 0;
    double carriedFraction_ = 0.0;
    double framesWritten_ = 1.0;
    bool streamPrepared_ = false;
    // Frames the loop gave, or would have given, a prepared stream.
    uint32_t framesGiven_ = 0;
    // The writer refused a frame for want of room: it takes no more.
    bool fileFull_ = false;
    // What made the file impossible to complete, when it was not the file system.
    HRESULT failure_ = AVIERR_OK;
};

int AviCompile::Run() {
    frameBitmap_ = std::make_unique<TBitmap>();
    workImage_ = std::make_unique<TImage>();
    Write("\nPreparing to compile images to AVI...");
    if (job_.RefuseOutputFile("IMAGE_TO_VIDEO_CLASS::CompileAVI()")) return 5;
    if (const int result = steps_.ProtectExistingFile("\nOverwrite accepted."); result != 0)
        return result;
    if (const int result = steps_.LoadBackground(); result != 0) return result;
    if (const int result = steps_.RefuseEmptyList(); result != 0) return result;
    // A division by zero gives an infinity, never a fault.
    std::feclearexcept(FE_ALL_EXCEPT);
    fedisableexcept(FE_ALL_EXCEPT);
    const long double frameCount = static_cast<long double>(job_.ImageCount) * job_.RepeatCount;
    if (!(frameCount < MostFrames + 1.0L))
        return steps_.Report(
            Format("\n\nERROR: A repeat value of %f gives %.0Lf frames for %d pictures, "
                   "more than the %d an AVI file can count. Please use a smaller "
                   "repeat value or display time.",
                   job_.RepeatCount, frameCount, job_.ImageCount, MostFrames),
            FileNotWritten);
    totalFrames_ = static_cast<int>(frameCount);
    // A first picture that cannot be read gives no size to use: the run ends here, with the
    // load error said once and no file made.
    if (!steps_.SettleOutputSize(workImage_.get())) return 6;
    if (!steps_.CheckFrameSize(MostFrameSide)) return FileNotWritten;
    WriteSettings();
    if (steps_.Aborted()) return -1;
    steps_.DeleteExistingFile();
    Write(Format("\nCreating AVI file: %s...\n", PrintableText(job_.OutputFile).c_str()));
    writer_.reset(OpenWriter(job_.OutputFile, AviTimeScale, job_.FramesPerSecond));
    if (!writer_)
        return steps_.Report(
            "\n\nERROR: Unable to create AVI file. Please make sure the disk is writable and "
            "that the file is not already in use.",
            5);
    const int written = WriteAllFrames();
    // Whatever stopped the loop, the frames so far are completed into a file, unless the
    // file cannot be completed at all.
    const HRESULT finished = FinishWriter(writer_.get());
    const uint32_t framesInFile = writer_->NextFrame;
    if (finished == AVIERR_FILEWRITE || written == FileNotWritten) {
        DiscardWriter(writer_.release());
        ReportFileNotWritten();
        return written != 0 ? written : FileNotWritten;
    }
    // A compile that went through but leaves no frame makes no file: frames that were given
    // all found the file system without room, or the pictures were given none.
    if (written == 0 && streamPrepared_ && framesInFile == 0) {
        DiscardWriter(writer_.release());
        if (framesGiven_ > 0) {
            ReportFileNotWritten();
            return FileNotWritten;
        }
        return steps_.Report(
            "\n\nERROR: No frames were written to the AVI file. Please make sure the "
            "repeat value (-rt, or -ds with -fps) gives the pictures at least one "
            "frame.",
            10);
    }
    if (ReleaseWriter(writer_.release()) == AVIERR_FILEWRITE) {
        ReportFileNotWritten();
        return written != 0 ? written : FileNotWritten;
    }
    if (written != 0) return written;
    frameBitmap_.reset();
    workImage_.reset();

    if (FileSize(job_.OutputFile) <= 0) {
        // The compressor took no frame, so the file layer made no video. The output is the
        // empty file this error speaks of, made here only where nothing else has been put
        // in its place since.
        CreateEmptyFile(job_.OutputFile);
        const std::string text =
            std::string("\n\nERROR: Output AVI file size is zero bytes. This error will occur if "
                        "an unsupported codec is used for AVI format 1.0. Please try a different "
                        "codec.") +
            Operation;
        job_.ReportError(text.c_str(), TReportOrder::TextThenWindow);
        return 10;
    }
    // Frames the file had no room for (the file system's, or its indexes') are counted.
    if (const int64_t refused = int64_t{framesGiven_} - framesInFile; refused > 0) {
        Write(Format("\nWARNING: %d frames could not be written to the AVI file. - "
                     "IMAGE_TO_VIDEO_CLASS::CompileAVI()\n",
                     static_cast<int>(refused)));
        ++job_.WarningCount;
    }
    Write("\n100% - Process completed successfuly.");
    if (job_.OpenOutputFile && ShellExecute("play", job_.OutputFile) <= 32)
        ShellExecute("open", job_.OutputFile);
    return 0;
}

int AviCompile::WriteAllFrames() {
    wholeRepeat_ = static_cast<int>(job_.RepeatCount);
    TPictureReadAhead pictures(job_);
    for (int i = 0; i < job_.ImageCount; ++i) {
        const char* path = job_.ImageList[i].Path;
        if (i % 5 == 1 || i == job_.ImageCount - 1) {
            ProgressLine();
            if (steps_.Aborted()) return -1;
        }
        // Once the file takes no more frames, the pictures left are gone through without
        // being read, so that their frames are counted and the run can still be stopped.
        if (!fileFull_) {
            if (const int result = MakeFrame(pictures, i); result != 0) return result;
        }
        if (const int result = WriteFrames(path); result != 0) return result;
    }
    return 0;
}

int AviCompile::MakeFrame(TPictureReadAhead& pictures, int i) {
    if (pictures.Load(workImage_.get(), i) != 0) return 6;
    if (job_.GetAspectedImage(workImage_.get(), workImage_.get(), job_.BackgroundImage.get(),
                              job_.OutputWidth, job_.OutputHeight,
                              static_cast<float>(job_.BorderSizeWidth),
                              static_cast<float>(job_.BorderSizeHeight), job_.PixelFormat,
                              static_cast<uint8_t>(job_.MaintainAspect),
                              static_cast<uint8_t>(job_.FitSmallerPics), job_.ResizeMethod) != 0)
        return 7;
    TBitmap& fitted = workImage_->Picture().Bitmap();
    frameBitmap_->SetPixelFormat(job_.PixelFormat);
    frameBitmap_->SetSize(fitted.Width(), fitted.Height());
    frameBitmap_->Canvas().Draw(0, 0, &fitted);
    if (i == 0) {
        if (const int result = PrepareStream(); result != 0) return result;
        if (const int result = AddAudio(); result != 0) return result;
    }
    return 0;
}

void AviCompile::ReportFileNotWritten() {
    if (failure_ == AVIERR_MEMORY)
        steps_.Report("\n\nERROR: Not enough memory to compress the frames. Please choose a "
                      "smaller frame size or a different codec.",
                      5);
    else
        steps_.Report(
            "\n\nERROR: Unable to complete the AVI file. Please make sure the disk is not full "
            "and is accessible.",
            5);
}

void AviCompile::WriteSettings() {
    Write(Format("\nOutput Width set to: %d", job_.OutputWidth));
    Write(Format("\nOutput Height set to: %d", job_.OutputHeight));
    Write(Format("\nFrames Per Second set to: %f", job_.FramesPerSecond));
    Write(Format("\nBorder Size Width %% set to: %f\nBorder Size Height %% set to: %f",
                 static_cast<double>(static_cast<float>(job_.BorderSizeWidth)),
                 static_cast<double>(static_cast<float>(job_.BorderSizeHeight))));
    Write(Format("\nMaintain Aspect set to: %d", job_.MaintainAspect ? 1 : 0));
    Write(Format("\nFit Smaller Pics to Screen set to: %d", job_.FitSmallerPics ? 1 : 0));
    Write(Format("\nResize Method set to: %d%s", job_.ResizeMethod,
                 ResizeMethodName(job_.ResizeMethod)));
    Write(Format("\nRepeat Value calculated to: %f", job_.RepeatCount));
    Write(PixelFormatLine(job_.PixelFormat));
}

int AviCompile::PrepareStream() {
    AVICOMPRESSOPTIONS options;
    if (job_.HideCodecDialog)
        options.fccHandler =
            MakeFourCC(job_.FourCC[0], job_.FourCC[1], job_.FourCC[2], job_.FourCC[3]);
    const HRESULT result = PrepareVideoStream(writer_.get(), frameBitmap_.get(), &options,
                                              !job_.HideCodecDialog, nullptr);
    if (result == AVIERR_USERABORT) {
        Write("\n\nAborted per user request at codec dialog.");
        return -1;
    }
    // The file system refusing the stream's headers ends the compile; a codec that refuses
    // the frame leaves the empty file the compile reports at its end.
    if (result == AVIERR_BADSIZE || result == AVIERR_FILEWRITE) return FileNotWritten;
    streamPrepared_ = result == AVIERR_OK;
    return 0;
}

int AviCompile::AddAudio() {
    if (!job_.IncludeAudio) return 0;
    Write(Format("\nAdding audio file: %s...", PrintableText(job_.AudioFile).c_str()));
    if (!FileExists(job_.AudioFile)) {
        const std::string error =
            std::string("\n\nERROR: Unable to add WAV file. The audio file path does not exist.") +
            Operation;
        Write(error);
        return AskToContinueWithoutAudio(error, 9);
    }
    const char* unusable = nullptr;
    HRESULT added = AVIERR_OK;
    try {
        added = WriteWaveAudio(writer_.get(), job_.AudioFile);
        if (added == AVIERR_FILEOPEN) unusable = " The audio file cannot be read.";
    } catch (const std::exception&) {
        unusable = " Please make sure that the audio file is a valid PCM WAV file.";
    }
    if (unusable != nullptr) {
        const std::string error =
            std::string("\n\nERROR: Unable to add WAV file.") + unusable + Operation;
        Write(error);
        return AskToContinueWithoutAudio(error, 8);
    }
    // The file system had no room for the sound or failed: the file cannot be completed. (A
    // writer that a codec refused takes no sound either; its empty file is said at the end.)
    if (added == AVIERR_BADSIZE || added == AVIERR_FILEWRITE) return FileNotWritten;
    Write("\nAudio file added.\n");
    return 0;
}

int AviCompile::AskToContinueWithoutAudio(const std::string& error, int hiddenResult) {
    if (!job_.ShowErrorWindows) return hiddenResult;
    if (ShowMessageWindow(ErrorCaption, error + "Do you wish to continue without audio?", mtError,
                          mbYesNo) != mrYes) {
        Write("\n\nAborted per user decision to NOT continue without the audio file.");
        return -1;
    }
    Write("\nContinuing without audio per user request.\n");
    return 0;
}

int AviCompile::WriteFrames(const char* path) {
    carriedFraction_ = static_cast<double>(static_cast<long double>(job_.RepeatCount) -
                                           wholeRepeat_ + carriedFraction_);
    const int frames = static_cast<int>(static_cast<long double>(wholeRepeat_) + carriedFraction_);
    if (carriedFraction_ >= 1.0) carriedFraction_ -= 1.0;
    for (int k = 0; k < frames; ++k) {
        if (streamPrepared_) ++framesGiven_;
        if (!fileFull_) {
            const HRESULT written = WriteVideoFrame(writer_.get(), frameBitmap_.get());
            // A file that failed otherwise than for want of room (the disk, the codec, memory)
            // cannot be completed; going on would only waste the rest of the run. Out of
            // room, it is completed with the frames before, and takes no more.
            if (written == AVIERR_FILEWRITE) return FileNotWritten;
            if (streamPrepared_ && written != AVIERR_OK) {
                if (written != AVIERR_BADSIZE) {
                    failure_ = written;
                    return FileNotWritten;
                }
                fileFull_ = true;
            }
        }
        WriteLogOnly(Format("\n%d%% - Compiled %d of %d: %s", Percent(framesWritten_, totalFrames_),
                            static_cast<int>(framesWritten_), totalFrames_,
                            PrintableText(path).c_str())
                         .c_str(),
                     job_.LogOpen, job_.LogStream);
        if (k % 5 == 0 || k == frames - 1) {
            ProgressLine();
            if (steps_.Aborted()) return -1;
        }
        framesWritten_ += 1.0;
    }
    return 0;
}

} // namespace

int IMAGE_TO_VIDEO_CLASS::CompileAVI() {
    return RunGuarded(
        *this, [this] { return AviCompile(*this).Run(); },
        [this] {
            const std::string text =
                std::string("\n\nERROR: Unable to compile AVI file. Please make sure the disk is "
                            "accessible and that valid file formats are being used. This error "
                            "may have also occured if a non-supported codec was used.") +
                Operation;
            ReportError(text.c_str(), TReportOrder::WindowThenText);
            return 1;
        });
}
