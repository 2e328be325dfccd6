/*
 * Builds one frame in Target from the picture in Source. The picture is held as a 24-bit bitmap,
 * and the frame is rebuilt in 24 bits at FrameSide's size with the job's background colour as its
 * brush. An optional background picture is resized over the whole frame, then the picture is
 * resized into the rectangle from PlacePicture. Only at the end does the frame take the requested
 * pixel format. A failure anywhere in the first lambda leads to the second, which reports it and
 * returns 1.
 */
#include <memory>

#include "frames/frame_geometry.h"
#include "job/exception_boundary.h"
#include "job/image_to_video_class.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"

namespace {

// Any other Method value is drawn with StretchDraw.
constexpr int ResizeSmoothMethod = 2;
constexpr int ResizeBilinearMethod = 3;

} // namespace

int IMAGE_TO_VIDEO_CLASS::GetAspectedImage(TImage* Source, TImage* Target, TImage* Background,
                                           double FrameWidth, double FrameHeight, float BorderWidth,
                                           float BorderHeight, TPixelFormat Format,
                                           uint8_t KeepAspect, uint8_t FitSmaller, int Method) {
    std::unique_ptr<TBitmap> copy, work;
    return RunGuarded(
        *this,
        [&] {
            // FrameSide raises for NaN or for 2^31 and above, which ends in the error path. A side
            // of 639.9 becomes 639, and -5 becomes 0.
            const int width = FrameSide(FrameWidth), height = FrameSide(FrameHeight);

            // The picture is taken as a 24-bit bitmap before the frame is made, since
            // Target may be the same holder: a 24-bit picture of that holder is taken
            // over, one of another holder is read where it is, anything else is copied.
            TBitmap& sourceBitmap = Source->Picture().Bitmap();
            const int pw = sourceBitmap.Width(), ph = sourceBitmap.Height();
            TBitmap* picture = &sourceBitmap;
            if (sourceBitmap.PixelFormat() != pf24bit) {
                copy = std::make_unique<TBitmap>();
                copy->SetPixelFormat(pf24bit);
                copy->SetSize(pw, ph);
                copy->Canvas().Draw(0, 0, &sourceBitmap);
                picture = copy.get();
            } else if (Source == Target) {
                copy = std::make_unique<TBitmap>();
                copy->SetDIB(sourceBitmap.ReleaseDIB());
                picture = copy.get();
            }
            work = std::make_unique<TBitmap>();

            // KeepAspect counts only when it is exactly 1, while FitSmaller counts for any
            // non-zero value.
            const TRect placed = PlacePicture(pw, ph, FrameWidth, FrameHeight, BorderWidth,
                                              BorderHeight, KeepAspect == 1, FitSmaller != 0);

            TBitmap& frame = Target->Picture().Bitmap();
            // The frame is emptied first, so the format and brush colour are set on an empty
            // bitmap before it takes the frame's size.
            frame.SetWidth(0);
            frame.SetHeight(0);
            frame.SetPixelFormat(pf24bit);
            frame.Canvas().Brush.Color =
                RGBColor(BackgroundColor[2], BackgroundColor[1], BackgroundColor[0]);
            frame.SetWidth(width);
            frame.SetHeight(height);

            TPicture& backdrop = Background->Picture();
            // The backdrop ignores borders and aspect: it is drawn into a 24-bit work bitmap and
            // resized to cover the whole frame.
            if (backdrop.Width() > 0 && backdrop.Height() > 0 && !frame.Empty()) {
                work->SetPixelFormat(pf24bit);
                work->SetSize(backdrop.Width(), backdrop.Height());
                work->Canvas().Draw(0, 0, backdrop.Graphic());
                if (Method == ResizeBilinearMethod)
                    ResizeBilinear(work.get(), Rect(0, 0, work->Width(), work->Height()), &frame,
                                   Rect(0, 0, width, height));
                else if (Method == ResizeSmoothMethod)
                    ResizeSmooth(work.get(), &frame);
                else
                    frame.Canvas().StretchDraw(Rect(0, 0, width, height), work.get());
            }

            if (placed.Width() > 0 && placed.Height() > 0 && !frame.Empty()) {
                if (Method == ResizeBilinearMethod) {
                    ResizeBilinear(picture, Rect(0, 0, pw, ph), &frame, placed);
                } else if (Method == ResizeSmoothMethod) {
                    // The work bitmap from the backdrop step is emptied and sized to the placed
                    // rectangle. The smooth result is then drawn there without further scaling.
                    work->SetSize(0, 0);
                    work->SetPixelFormat(pf24bit);
                    work->SetSize(placed.Width(), placed.Height());
                    ResizeSmooth(picture, work.get());
                    frame.Canvas().Draw(placed.Left, placed.Top, work.get());
                } else {
                    frame.Canvas().StretchDraw(placed, picture);
                }
            }

            frame.SetPixelFormat(Format);
            return 0;
        },
        [&] {
            ReportError(
                "\n\nERROR: Unable to resize image. - IMAGE_TO_VIDEO_CLASS::GetAspectedImage()\n\n",
                TReportOrder::WindowThenText);
            return 1;
        });
}
