/*
 * Holds a metafile's bytes and header and plays them through cairo onto rows of 4 bytes a pixel.
 * The constructor reads the header and walks every record once. For a WMF without a size, it plays
 * the picture onto a recording surface and takes its ink extents as the size. Play splits the
 * target into tiles and wraps each in a cairo surface over the caller's memory. For each tile it
 * builds a TOutputSetup mapping the picture onto the destination rectangle, then lets
 * TMetafilePlayback hand the records to the EMF or WMF player through a TPainter, turning cairo
 * failures into exceptions.
 */
#include "platform/imaging/metafile/metafile_picture.h"

#include <algorithm>
#include <cmath>

#include "platform/classes/format.h"
#include "platform/imaging/decode_limits.h"
#include "platform/imaging/metafile/emf_player.h"
#include "platform/imaging/metafile/emf_records.h"
#include "platform/imaging/metafile/painter.h"
#include "platform/imaging/metafile/wmf_player.h"
#include "platform/imaging/metafile/wmf_records.h"

namespace {

const char* KindName(const TMetafileHeader& Header) {
    return Header.Kind == TMetafileKind::Emf ? "EMF" : "WMF";
}

// The handle destroys its surface on every exit, including exceptions thrown while playing.
struct TSurfaceDeleter {
    void operator()(cairo_surface_t* S) const { cairo_surface_destroy(S); }
};
using TSurfaceHandle = std::unique_ptr<cairo_surface_t, TSurfaceDeleter>;

} // namespace

// Playing a picture onto a cairo surface, kept out of the header so that users of
// TMetafilePicture need no cairo.
struct TMetafilePlayback {
    static TOutputSetup SetupFor(const TMetafilePicture& Picture, double DestX, double DestY,
                                 double DestWidth, double DestHeight);
    static void PlayOnto(const TMetafilePicture& Picture, cairo_surface_t* Surface,
                         const TOutputSetup& Setup, bool Measuring);
};

TMetafilePicture::TMetafilePicture(std::vector<uint8_t> Data)
    : data_(std::move(Data)), header_(ReadMetafileHeader(data_.data(), data_.size())) {
    // Every record must lie within the file, so that playback never meets a cut one.
    if (header_.Kind == TMetafileKind::Wmf) {
        TWmfRecordWalker walker(data_.data(), data_.size(), header_.RecordsOffset);
        TWmfRecord record;
        // The loop body is empty: stepping the walker through the records is the check itself.
        while (walker.Next(record)) {
        }
    } else {
        TEmfRecordWalker walker(data_.data(), data_.size());
        TEmfRecord record;
        while (walker.Next(record)) {
        }
    }

    if (header_.Kind == TMetafileKind::Wmf && (header_.Width == 0 || header_.Height == 0)) {
        // No size from the header or a window extent: the bounds of what it draws, one
        // logical unit to a pixel.
        const TSurfaceHandle recording(
            cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
        // Setting this before playing makes PlayOnto replace the header's placement with one
        // logical unit to a pixel.
        measured_ = true;
        TMetafilePlayback::PlayOnto(*this, recording.get(), TOutputSetup(), true);
        double x, y, w, h;
        cairo_recording_surface_ink_extents(recording.get(), &x, &y, &w, &h);
        // The extents are widened to whole pixels. For example, ink from x 2.3 to 10.6 gives left
        // 2, right 11 and width 9.
        const double left = std::floor(x), top = std::floor(y);
        const double right = std::ceil(x + w), bottom = std::ceil(y + h);
        // The negated comparisons also catch NaN extents.
        if (!(right > left) || !(bottom > top))
            throw EInvalidGraphic(
                "Invalid WMF picture: it sets no window extent and draws nothing");
        // Clamping to 1e12 keeps the conversion within int64, and the limit is checked before the
        // int casts below.
        CheckDecodeSize("WMF", static_cast<int64_t>(std::min(right - left, 1e12)),
                        static_cast<int64_t>(std::min(bottom - top, 1e12)), 32);
        // Later playback puts this corner at the surface origin through ViewportOrg (-left, -top).
        measuredLeft_ = left;
        measuredTop_ = top;
        header_.Width = static_cast<int>(right - left);
        header_.Height = static_cast<int>(bottom - top);
    }
    // This check covers every kind, including sizes taken from a placeable box or an EMF frame.
    CheckDecodeSize(KindName(header_), header_.Width, header_.Height, 32);
}

TOutputSetup TMetafilePlayback::SetupFor(const TMetafilePicture& Picture, double DestX,
                                         double DestY, double DestWidth, double DestHeight) {
    const TMetafileHeader& header = Picture.header_;
    TOutputSetup setup;
    // The scales may be negative for a flipped destination. For example, 100 × 50 drawn at 300 ×
    // 100 gives scales 3 and 2, so PixelScale is 2; it never drops below 1.
    const double scaleX = DestWidth / header.Width, scaleY = DestHeight / header.Height;
    setup.PixelScale = std::max(1.0, std::min(std::fabs(scaleX), std::fabs(scaleY)));
    if (header.Kind == TMetafileKind::Emf) {
        const TEmfPlacement placement = EmfPlacement(header);
        setup.PixelsPerMmX = placement.PixelsPerMmX;
        setup.PixelsPerMmY = placement.PixelsPerMmY;
        // The EMF frame is mapped: placement.FrameLeft lands on DestX and FrameLeft + FrameWidth
        // on DestX + DestWidth, and likewise vertically.
        const double sx = DestWidth / placement.FrameWidth, sy = DestHeight / placement.FrameHeight;
        cairo_matrix_init(&setup.ReferenceToOutput, sx, 0, 0, sy, DestX - placement.FrameLeft * sx,
                          DestY - placement.FrameTop * sy);
    } else {
        // For a WMF, picture pixel (0, 0) lands on DestX, DestY.
        cairo_matrix_init(&setup.ReferenceToOutput, scaleX, 0, 0, scaleY, DestX, DestY);
    }
    return setup;
}

void TMetafilePlayback::PlayOnto(const TMetafilePicture& Picture, cairo_surface_t* Surface,
                                 const TOutputSetup& Setup, bool Measuring) {
    const TMetafileHeader& header = Picture.header_;
    const std::vector<uint8_t>& data = Picture.data_;
    TPainter painter(Surface, Setup, Measuring);
    if (header.Kind == TMetafileKind::Emf) {
        PlayEmf(data.data(), data.size(), header, painter);
    } else {
        TWmfPlacement placement = WmfPlacement(header);
        // A measured picture ignores the header's placement and shifts only by the measured
        // corner.
        if (Picture.measured_) {
            placement = TWmfPlacement();
            placement.ViewportOrg = {-Picture.measuredLeft_, -Picture.measuredTop_};
        }
        PlayWmf(data.data(), data.size(), header, placement, painter);
    }
    // Cairo records errors on the painter, so they are read once after the whole picture has
    // played.
    const cairo_status_t status = painter.Status();
    if (status == CAIRO_STATUS_NO_MEMORY)
        throw EOutOfMemory("Not enough memory to play the metafile picture");
    if (status != CAIRO_STATUS_SUCCESS)
        throw EInvalidGraphic(Format("Invalid %s picture: it cannot be drawn (%s)",
                                     KindName(header), cairo_status_to_string(status)));
}

void TMetafilePicture::Play(uint8_t* Pixels, int Width, int Height, int Stride, double DestX,
                            double DestY, double DestWidth, double DestHeight) const {
    // An empty target or a zero-sized destination draws nothing.
    if (Width <= 0 || Height <= 0 || DestWidth == 0 || DestHeight == 0) return;
    // The tiles share the caller's stride, so it must be what cairo expects for 32-bit pixels at
    // this width.
    if (Stride != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, Width))
        throw EInvalidGraphic("Metafile pictures are played onto rows of 4 bytes a pixel");
    // Cairo's surfaces are at most 32767 pixels a side: larger areas are played in tiles.
    constexpr int Tile = 16384;
    // Each tile views the caller's buffer at (left, top), and the destination is shifted by the
    // same amount so every tile draws its part of one placement. For example, a width of 20000
    // gives tiles 16384 and 3616 wide.
    for (int top = 0; top < Height; top += Tile)
        for (int left = 0; left < Width; left += Tile) {
            const TSurfaceHandle surface(cairo_image_surface_create_for_data(
                Pixels + static_cast<size_t>(top) * Stride + static_cast<size_t>(left) * 4,
                CAIRO_FORMAT_RGB24, std::min(Tile, Width - left), std::min(Tile, Height - top),
                Stride));
            if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
                throw EOutOfMemory("Not enough memory to play the metafile picture");
            TMetafilePlayback::PlayOnto(*this, surface.get(),
                                        TMetafilePlayback::SetupFor(*this, DestX - left,
                                                                    DestY - top, DestWidth,
                                                                    DestHeight),
                                        false);
            // Flushing makes cairo's drawing reach the caller's memory before the surface is
            // destroyed.
            cairo_surface_flush(surface.get());
        }
}
