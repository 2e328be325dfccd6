/*
 * Runs the compile steps shared by both compiles on top of the job they were built with. Each step
 * reads or fills fields of that job and speaks through Write and Report. The int steps return 0 to
 * go on and a non-zero code to stop with, and the bool steps return false to stop.
 * SettleOutputSize has to run before CheckFrameSize, because it fills in the width and height that
 * CheckFrameSize then tests.
 */
#include "frames/compile_steps.h"

#include "job/reporting.h"
#include "platform/classes/format.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/imaging/decode_limits.h"
#include "platform/imaging/dib_image.h"
#include "platform/system/files.h"
#include "platform/system/message_window.h"
#include "platform/system/printable_text.h"

// Returns Result unchanged, so a caller can return the code straight from the report.
int TCompileSteps::Report(const std::string& Text, int Result) {
    job_.ReportError((Text + operation_).c_str(), TReportOrder::WindowThenText);
    return Result;
}

int TCompileSteps::ProtectExistingFile(const char* ApprovedText) {
    if (!FileExists(job_.OutputFile)) return 0;
    Write("\nOutput file name already exists.");
    if (!job_.OverwriteProtection) {
        Write(" Overwrite protection is set to off. Will overwrite existing file.");
        return 0;
    }
    Write(" Overwrite protection is set to on.\nPrompting user to confirm overwrite...");
    if (ShowMessageWindow(
            ConfirmCaption,
            "Output file name already exists. Overwrite?\n\nClicking 'No' will abort the process.",
            mtConfirmation, mbYesNo) != mrYes) {
        Write(Format("\nOverwrite denied by user. %s compile process cancelled.", kind_));
        return -1;
    }
    Write(ApprovedText);
    return 0;
}

// Method 3 gives ", Bilinear" and 2 gives ", Smooth". Any other number, whether 0 or 7, gives ",
// Standard".
const char* ResizeMethodName(int Method) {
    return Method == 3 ? ", Bilinear" : Method == 2 ? ", Smooth" : ", Standard";
}

bool TCompileSteps::Aborted() {
    if (!job_.AbortFileExists()) return false;
    Write("\n\nAborted per user request.");
    return true;
}

int TCompileSteps::RefuseEmptyList() {
    if (job_.ImageCount != 0) return 0;
    return Report("\n\nERROR: The image list contains zero file names. Either no image paths were "
                  "loaded, or they were purged from the list if the paths were not valid.",
                  4);
}

int TCompileSteps::LoadBackground() {
    if (!job_.IncludeBackgroundImage) return 0;
    Write(Format("\nLoading background file: %s...", PrintableText(job_.BackgroundFile).c_str()));
    if (!FileExists(job_.BackgroundFile))
        return Report("\n\nERROR: Background file does not exist. Please make sure the file path "
                      "is correct.",
                      3);
    // LoadImage reports its own failure before this step adds the code-2 message.
    if (job_.LoadImage(job_.BackgroundImage.get(), job_.BackgroundFile) != 0)
        return Report("\n\nERROR: Unable to load background file. Please make sure the disk is "
                      "accessible.",
                      2);
    Write("\nBackground file loaded.");
    return 0;
}

bool TCompileSteps::SettleOutputSize(TImage* Holder) {
    // A side of -1 means it was not given. With a width of 640 and a height of -1, only the height
    // comes from the first picture, which is loaded once either way.
    if (job_.OutputWidth != -1 && job_.OutputHeight != -1) return true;
    // Only a look at the size: damage in the picture is told when its frames are made.
    if (job_.LoadImage(Holder, job_.ImageList[0].Path, false) != 0) return false;
    TBitmap& first = Holder->Picture().Bitmap();
    if (job_.OutputWidth == -1) {
        Write("\nNo output width specified. Using width from the first image in the list.");
        job_.OutputWidth = first.Width();
    }
    if (job_.OutputHeight == -1) {
        Write("\nNo output height specified. Using height from the first image in the list.");
        job_.OutputHeight = first.Height();
    }
    return true;
}

bool TCompileSteps::CheckFrameSize(int MostSide) {
    // The side tests come first, so the row bytes times the height is only formed for sides
    // already within 1 to MostSide.
    const int width = job_.OutputWidth, height = job_.OutputHeight;
    if (width >= 1 && height >= 1 && width <= MostSide && height <= MostSide &&
        DIBRowBytes(width, BitsPerPixel(job_.PixelFormat)) * height <= MaxDecodeBytes())
        return true;
    // The value Report returns is dropped here. The limit is shown in MB by shifting 20 bits, so a
    // limit of 268,435,456 bytes prints as 256.
    Report(Format("\n\nERROR: The output frame size of %d x %d pixels is not valid. Width and "
                  "height must be from 1 to %d pixels, and a frame may take at most %lld MB.",
                  width, height, MostSide, static_cast<long long>(MaxDecodeBytes() >> 20)),
           0);
    return false;
}

void TCompileSteps::DeleteExistingFile() {
    if (!FileExists(job_.OutputFile)) return;
    Write(Format("\nDeleting existing %s file...", kind_));
    DeleteFile(job_.OutputFile);
    Write(Format("\nExisting %s file deleted.", kind_));
}
