/*
 * Plays a metafile onto a canvas's bitmap by round-tripping the covered pixels through a 32-bit
 * BGRA buffer. The loaded bytes stay inside a TMetafilePicture, which answers size queries and
 * supplies the bytes for saving.
 */
#include "platform/graphics/metafile.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/imaging/decode_limits.h"
#include "platform/imaging/metafile/metafile_picture.h"
#include "platform/imaging/pixel_rows.h"

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

int TMetafile::GetWidth() const {
    // A metafile with nothing loaded has size 0.
    return picture_ ? picture_->Width() : 0;
}

int TMetafile::GetHeight() const {
    return picture_ ? picture_->Height() : 0;
}

bool TMetafile::Enhanced() const {
    return picture_ && picture_->Header().Kind == TMetafileKind::Emf;
}

void TMetafile::Draw(TCanvas& Canvas, const TRect& Rect) {
    TBitmap& target = Canvas.Bitmap();
    if (!picture_ || target.Empty() || Rect.Width() == 0 || Rect.Height() == 0) return;
    // Only the part of the rectangle inside the bitmap is played: its pixels go out as
    // 32-bit words, take the picture and come back in the bitmap's format.
    const int left = std::max(std::min(Rect.Left, Rect.Right), 0);
    const int right = std::min(std::max(Rect.Left, Rect.Right), target.Width());
    const int top = std::max(std::min(Rect.Top, Rect.Bottom), 0);
    const int bottom = std::min(std::max(Rect.Top, Rect.Bottom), target.Height());
    if (left >= right || top >= bottom) return;
    const int width = right - left, height = bottom - top;
    // The buffer's size is checked against the decoding limits before it is allocated.
    CheckDecodeSize("Metafile", width, height, 32);

    const TPixelFormat format = target.PixelFormat();
    const std::vector<TRGBQuad> table = PaddedColorTable(target.ColorTable());
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(stride * height);
    // Each row is decoded from column 0 up to right, because ReadRowBGRA starts at the row's
    // beginning. The columns before left are then skipped in the copy.
    std::vector<uint8_t> row(static_cast<size_t>(right) * 4);
    for (int y = 0; y < height; ++y) {
        ReadRowBGRA(format, target.ScanLine(top + y), right, table.data(), row.data());
        std::copy(row.begin() + 4 * static_cast<size_t>(left), row.end(),
                  pixels.begin() + static_cast<ptrdiff_t>(y * stride));
    }
    std::vector<uint8_t> fourth;
    // For a 32-bit target the fourth byte of each pixel is saved here and restored after Play, so
    // playing changes only the colour channels.
    if (format == pf32bit) {
        fourth.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < fourth.size(); ++i)
            fourth[i] = pixels[4 * i + 3];
    }

    // Play gets the full, unclipped Rect relative to the clipped buffer. For example, Rect.Left =
    // -10 clipped to left 0 gives an offset of -10. The size stays signed, so a flipped rectangle
    // keeps its direction.
    picture_->Play(pixels.data(), width, height, static_cast<int>(stride), Rect.Left - left,
                   Rect.Top - top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);

    if (format == pf32bit)
        for (size_t i = 0; i < fourth.size(); ++i)
            pixels[4 * i + 3] = fourth[i];
    std::optional<TColorMatcher> matcher;
    if (IsIndexedFormat(format)) matcher.emplace(target.ColorTable());
    for (int y = 0; y < height; ++y)
        WriteRowBGRA(format, pixels.data() + y * stride, left, right, matcher ? &*matcher : nullptr,
                     target.ScanLine(top + y));
}

void TMetafile::LoadFromStream(TStream& Stream) {
    // The picture is built from all remaining bytes and replaces the old one only if construction
    // succeeds.
    picture_ = std::make_unique<const TMetafilePicture>(ReadRemaining(Stream));
    Changed();
}

void TMetafile::SaveToStream(TStream& Stream) {
    if (!picture_) throw EInvalidGraphic("Cannot save an empty metafile");
    const std::vector<uint8_t>& bytes = picture_->Bytes();
    Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}
