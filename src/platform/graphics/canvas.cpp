/*
 * Paints into the bitmap a canvas belongs to (target_). Pixels pass through 32-bit BGRA rows: they
 * are read with ReadRowBGRA, combined, and written back with WriteRowBGRA, which matches colours
 * to the table of an indexed target. Draw and StretchDraw hand off to the graphic's own Draw,
 * which for a TBitmap comes back to StretchPixels. FillRect and StretchPixels call target_.Changed
 * once, after their last row.
 */
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/imaging/pixel_rows.h"

namespace {

// Source position of the Index-th of Count target pixels over a source span of Span
// pixels starting at First: the pixel under the target pixel's centre.
int64_t SourceAt(int64_t First, int64_t Index, int64_t Span, int64_t Count) {
    // For example, 2 target pixels over a span of 4 starting at 0 give 0 + 4/4 = 1 and 0 + 12/4 =
    // 3.
    return First + ((2 * Index + 1) * Span) / (2 * Count);
}

bool SameColors(const TBitmap& a, const TBitmap& b) {
    // Direct-colour formats always match. Indexed ones need equal tables, so that raw indices mean
    // the same colours.
    return !IsIndexedFormat(a.PixelFormat()) || a.ColorTable() == b.ColorTable();
}

} // namespace

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    if (Graphic == nullptr || Graphic->Empty()) return;
    // The graphic is placed at its natural size with its top-left at X, Y. A null or empty graphic
    // draws nothing.
    Graphic->Draw(*this, Rect(X, Y, X + Graphic->Width(), Y + Graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
    if (Graphic == nullptr || Graphic->Empty()) return;
    Graphic->Draw(*this, Rect);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Source, const TRect& Src) {
    // Copies from the other canvas's bitmap, scaled when the two rectangles differ in size.
    StretchPixels(Dest, Source.target_, Src, TBlend::Copy);
}

void TCanvas::FillRect(const TRect& Rect) {
    if (target_.Empty()) return;
    // The rectangle is clipped to the bitmap. The brush row is built once, with its alpha byte 0.
    const int x0 = std::max(Rect.Left, 0), x1 = std::min(Rect.Right, target_.Width());
    const int y0 = std::max(Rect.Top, 0), y1 = std::min(Rect.Bottom, target_.Height());
    if (x0 >= x1 || y0 >= y1) return;
    std::vector<uint8_t> fill(static_cast<size_t>(x1 - x0) * 4);
    for (size_t i = 0; i < fill.size(); i += 4) {
        fill[i] = GetBValue(Brush.Color);
        fill[i + 1] = GetGValue(Brush.Color);
        fill[i + 2] = GetRValue(Brush.Color);
    }
    TColorMatcher matcher(target_.ColorTable());
    for (int y = y0; y < y1; ++y)
        WriteRowBGRA(target_.PixelFormat(), fill.data(), x0, x1, &matcher, target_.ScanLine(y));
    target_.Changed();
}

void TCanvas::StretchPixels(const TRect& Dest, const TBitmap& Source, const TRect& Src,
                            TBlend Blend) {
    const int64_t dw = Dest.Width(), dh = Dest.Height(), sw = Src.Width(), sh = Src.Height();
    // A zero or flipped (negative-size) rectangle on either side, or an empty bitmap, draws
    // nothing.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || Source.Empty() || target_.Empty()) return;
    // Drawing a bitmap onto itself goes through a copy, so no source row is read after it has been
    // overwritten.
    if (&Source == &target_) {
        TBitmap copy;
        copy.Assign(&Source);
        StretchPixels(Dest, copy, Src, Blend);
        return;
    }
    const int width = target_.Width(), height = target_.Height();
    const int sourceWidth = Source.Width(), sourceHeight = Source.Height();

    // Target columns whose source column lies inside the source; the mapping is monotone,
    // so they form one run.
    int x0 = std::max<int64_t>(Dest.Left, 0), x1 = std::min<int64_t>(Dest.Right, width);
    // Columns are trimmed rather than Dest being clamped, which keeps each target column mapped to
    // the same source column.
    while (x0 < x1 && SourceAt(Src.Left, x0 - Dest.Left, sw, dw) < 0)
        ++x0;
    while (x0 < x1 && SourceAt(Src.Left, x1 - 1 - Dest.Left, sw, dw) >= sourceWidth)
        --x1;
    // Rows are not trimmed here; rows whose source row falls outside the source are skipped inside
    // the loop.
    const int y0 = std::max<int64_t>(Dest.Top, 0), y1 = std::min<int64_t>(Dest.Bottom, height);
    if (x0 >= x1 || y0 >= y1) return;

    const TPixelFormat format = target_.PixelFormat();
    const int bits = BitsPerPixel(format);
    // The raw-byte path needs no horizontal scaling, a plain copy, equal formats and colours, and
    // whole-byte pixels. Vertical scaling is still allowed, because each row is picked by
    // SourceAt.
    const bool direct = Blend == TBlend::Copy && dw == sw && format == Source.PixelFormat() &&
                        bits >= 8 && SameColors(target_, Source);
    // With dw equal to sw, SourceAt yields First plus Index, so the columns are consecutive and
    // the direct path copies them in one memcpy.
    std::vector<int> columns(static_cast<size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x)
        columns[x - x0] = static_cast<int>(SourceAt(Src.Left, x - Dest.Left, sw, dw));

    const std::vector<TRGBQuad> sourceTable = PaddedColorTable(Source.ColorTable());
    const std::vector<TRGBQuad> targetTable = PaddedColorTable(target_.ColorTable());
    std::optional<TColorMatcher> matcher;
    if (IsIndexedFormat(format)) matcher.emplace(target_.ColorTable());
    std::vector<uint8_t> sourceRow(direct ? 0 : static_cast<size_t>(sourceWidth) * 4);
    std::vector<uint8_t> targetRow(direct ? 0 : static_cast<size_t>(width) * 4);
    // A repeated source row, as in vertical enlargement, is decoded only once.
    int64_t lastSourceY = -1;
    for (int y = y0; y < y1; ++y) {
        const int64_t sy = SourceAt(Src.Top, y - Dest.Top, sh, dh);
        if (sy < 0 || sy >= sourceHeight) continue;
        uint8_t* row = target_.ScanLine(y);
        const uint8_t* from = Source.ScanLine(static_cast<int>(sy));
        if (direct) {
            const size_t bytes = static_cast<size_t>(bits / 8);
            std::memcpy(row + x0 * bytes, from + columns[0] * bytes, (x1 - x0) * bytes);
            continue;
        }
        if (sy != lastSourceY) {
            ReadRowBGRA(Source.PixelFormat(), from, sourceWidth, sourceTable.data(),
                        sourceRow.data());
            lastSourceY = sy;
        }
        uint8_t* out = targetRow.data() + 4 * x0;
        if (Blend == TBlend::Alpha) {
            // The target row is decoded up to x1 so the pixels under the run can be blended. Each
            // channel is (s*a + t*(255-a) + 127) / 255, so a = 255 gives the source and a = 0
            // keeps the target.
            ReadRowBGRA(format, row, x1, targetTable.data(), targetRow.data());
            for (int x = x0; x < x1; ++x, out += 4) {
                const uint8_t* s = sourceRow.data() + 4 * columns[x - x0];
                const unsigned a = s[3];
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<uint8_t>((s[c] * a + out[c] * (255 - a) + 127) / 255);
            }
        } else {
            for (int x = x0; x < x1; ++x, out += 4)
                std::memcpy(out, sourceRow.data() + 4 * columns[x - x0], 4);
        }
        // Only columns x0 to x1 are written back. The matcher is null for direct-colour formats.
        WriteRowBGRA(format, targetRow.data() + 4 * x0, x0, x1, matcher ? &*matcher : nullptr, row);
    }
    target_.Changed();
}
