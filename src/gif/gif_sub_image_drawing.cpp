// Drawing one frame: its bitmap and mask, made on first use, placed where the frame lies
// on the logical screen.
#include <cstdlib>
#include <cstring>

#include "gif/color/dib_writer.h"
#include "gif/color/fixed_color_lookups.h"
#include "gif/color/floyd_steinberg_ditherer.h"
#include "gif/color/reduction_palettes.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_palette_export.h"
#include "gif/gif_sub_image.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/masked_draw.h"

namespace {

// Value x Numerator / Denominator rounded to the nearest whole number, halves away from
// zero; 0 when the denominator is 0 (a logical screen without width or height shows no
// frame).
int ScaleRounded(int64_t Value, int64_t Numerator, int64_t Denominator) {
    // Example: Value 3, Numerator 10, Denominator 4 gives 30, then (30 + 2) / 4 = 8 for the exact
    // 7.5; a product of -30 gives -8.
    if (Denominator == 0) return 0;
    const int64_t product = Value * Numerator;
    const int64_t magnitude =
        (std::llabs(product) + std::llabs(Denominator) / 2) / std::llabs(Denominator);
    return static_cast<int>((product < 0) != (Denominator < 0) ? -magnitude : magnitude);
}

// Builds the mask of a frame row by row: bit 7 - (x mod 8) of byte x div 8 set for every
// transparent pixel x. The mask exists only once a pixel has been found transparent.
class TMaskBuilder {
  public:
    TMaskBuilder(bool Wanted, int Width, int Height)
        : Wanted(Wanted), Width(Width), Height(Height) {}

    bool Active() const { return Wanted; }
    void Mark(int X, int Y) {
        // The mask is allocated on the first transparent pixel, so a frame with none never pays
        // for it and Take returns null.
        if (Mask.Empty()) Mask.Allocate(Width, Height, pf1bit);
        // Pixel 10 of a row sets bit 0x20 of byte 1.
        Mask.Row(Y)[X >> 3] |= static_cast<uint8_t>(0x80 >> (X & 7));
    }
    // The mask as a 1-bit bitmap, or none when no pixel was transparent.
    std::unique_ptr<TBitmap> Take() {
        if (Mask.Empty()) return nullptr;
        Mask.ColorTable = BlackWhiteColorTable();
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetDIB(std::move(Mask));
        return bitmap;
    }

  private:
    bool Wanted;
    int Width;
    int Height;
    TDIBImage Mask;
};

} // namespace

TRect TGIFSubImage::ScaleRect(const TRect& Rect) const {
    int screenWidth = 0, screenHeight = 0;
    // Without a document, both screen sizes stay 0 and the frame collapses onto the top-left
    // corner of Rect.
    if (OwnerImage != nullptr) {
        screenWidth = OwnerImage->GetWidth();
        screenHeight = OwnerImage->GetHeight();
    }
    const int64_t left = Descriptor.Left, top = Descriptor.Top;
    const int64_t width = Descriptor.Width, height = Descriptor.Height;
    // Each edge is scaled separately from screen to Rect and rounded, so frames that meet on the
    // screen still meet when drawn: with a screen 100 wide shown in a Rect 200 wide at Left 10, a
    // frame at left 25 and width 50 spans 60 to 160.
    return ::Rect(Rect.Left + ScaleRounded(left, Rect.Width(), screenWidth),
                  Rect.Top + ScaleRounded(top, Rect.Height(), screenHeight),
                  Rect.Left + ScaleRounded(left + width, Rect.Width(), screenWidth),
                  Rect.Top + ScaleRounded(top + height, Rect.Height(), screenHeight));
}

void TGIFSubImage::Draw(TCanvas& Canvas, const TRect& Rect, bool Transparent, bool Tile) {
    // When tiling, Rect is the whole area and StretchDraw places each copy itself, so it is not
    // scaled here.
    StretchDraw(Canvas, Tile ? Rect : ScaleRect(Rect), Transparent, Tile);
}

void TGIFSubImage::StretchDraw(TCanvas& Canvas, const TRect& Rect, bool Transparent, bool Tile) {
    // Whether to mask is settled first: building the mask renders the bitmap anew.
    const bool masked = Transparent && HasTransparency && HasMask();
    TBitmap* bitmap = GetBitmap();
    // Null for an empty frame, and then nothing is drawn.
    if (bitmap == nullptr) return;
    auto drawAt = [&](const TRect& Where) {
        if (masked)
            MaskedStretchDraw(Canvas, Where, *bitmap, *MaskHandle);
        else
            Canvas.StretchDraw(Where, bitmap);
    };
    if (!Tile) {
        drawAt(Rect);
        return;
    }
    // Repeated over Rect in steps of the logical screen, starting at the frame's offset.
    const int stepX = OwnerImage != nullptr ? OwnerImage->GetWidth() : 0;
    const int stepY = OwnerImage != nullptr ? OwnerImage->GetHeight() : 0;
    // Tiling needs a document with a real screen size; without one nothing is drawn.
    if (stepX <= 0 || stepY <= 0) return;
    // Copies are drawn at the frame's own size, unscaled, and the first sits at the frame's offset
    // inside Rect.
    for (int y = Rect.Top + Descriptor.Top; y < Rect.Bottom; y += stepY)
        for (int x = Rect.Left + Descriptor.Left; x < Rect.Right; x += stepX)
            drawAt(::Rect(x, y, x + Descriptor.Width, y + Descriptor.Height));
}

bool TGIFSubImage::HasMask() {
    // A mask is made only while rendering, so a pending mask forces the bitmap to be dropped and
    // rendered again.
    if (MaskPending && HasTransparency) {
        FreeBitmap();
        GetBitmap();
    }
    // This is still false after rendering when no pixel used the transparent index.
    return MaskHandle != nullptr;
}

TBitmap* TGIFSubImage::GetBitmap() {
    // An empty frame without a cached bitmap yields null; the cache is kept until FreeBitmap or a
    // resize drops it.
    if (CachedBitmap || GetEmpty()) return CachedBitmap.get();
    if (OwnerImage != nullptr) OwnerImage->Progress(psStarting, 0, "Rendering...");
    try {
        const bool dither = OwnerImage != nullptr && OwnerImage->GetDoDither();
        CachedBitmap = dither ? DoGetDitherBitmap() : DoGetBitmap();
    } catch (...) {
        // The ending notice is sent with 0 on failure, so progress listeners are closed before the
        // exception leaves.
        if (OwnerImage != nullptr) OwnerImage->Progress(psEnding, 0, "Rendering...");
        throw;
    }
    if (OwnerImage != nullptr) OwnerImage->Progress(psEnding, 100, "Rendering...");
    return CachedBitmap.get();
}

TPalette TGIFSubImage::GetPalette() {
    // A bitmap's own colour table wins, so an imported or rendered bitmap reports the colours it
    // was made with.
    if (CachedBitmap && !CachedBitmap->ColorTable().empty()) {
        TPalette palette;
        for (const TRGBQuad& quad : CachedBitmap->ColorTable())
            palette.push_back(TPaletteEntry{quad.rgbRed, quad.rgbGreen, quad.rgbBlue, 0});
        return palette;
    }
    if (CachedPalette) return *CachedPalette;
    // Dithering renders into the web palette, so this case comes before the frame's own tables.
    if (OwnerImage != nullptr && OwnerImage->GetDoDither())
        CachedPalette = std::make_unique<TPalette>(WebPalette());
    else if (LocalColorMap->GetCount() > 0)
        CachedPalette = std::make_unique<TPalette>(ExportColorMap(*LocalColorMap));
    else if (OwnerImage != nullptr)
        CachedPalette = std::make_unique<TPalette>(OwnerImage->GetPalette());
    else
        throw GIFException("No global or local color table defined");
    return *CachedPalette;
}

std::unique_ptr<TBitmap> TGIFSubImage::DoGetBitmap() {
    const int width = Descriptor.Width, height = Descriptor.Height;
    auto bitmap = std::make_unique<TBitmap>();
    const TPalette palette = GetPalette();

    // A mask is built only for a pending request, only if none exists yet, and only when a control
    // extension supplies the transparent index.
    TMaskBuilder mask(MaskPending && HasTransparency && !MaskHandle && ControlExtension != nullptr,
                      width, height);
    // This is cleared before rendering, so HasMask does not render again for this frame even when
    // no pixel turns out transparent.
    MaskPending = false;
    const uint8_t transparent =
        ControlExtension != nullptr ? ControlExtension->GetTransparentColorIndex() : 0;
    {
        TDIBWriter writer(*bitmap, pf8bit, width, height, palette);
        for (int y = 0; y < height; ++y) {
            // (y * 200 + height) / (height * 2) is y * 100 / height rounded: row 32 of 64 gives
            // (6400 + 64) / 128 = 50. It is sent every 32 rows.
            if (y % 32 == 0 && OwnerImage != nullptr)
                OwnerImage->Progress(psRunning, (y * 200 + height) / (height * 2), "Rendering...");
            const uint8_t* source = IndexData.data() + static_cast<size_t>(y) * width;
            // The index bytes are copied unchanged, because the 8-bit bitmap is made with the
            // frame's palette.
            std::memcpy(writer.RowAt(y), source, static_cast<size_t>(width));
            if (!mask.Active()) continue;
            // memchr finds each transparent byte in turn, resuming one past the last hit with the
            // bytes left in the row.
            for (const uint8_t* at = static_cast<const uint8_t*>(
                     std::memchr(source, transparent, static_cast<size_t>(width)));
                 at != nullptr; at = static_cast<const uint8_t*>(
                                    std::memchr(at + 1, transparent, source + width - at - 1)))
                mask.Mark(static_cast<int>(at - source), y);
        }
    }
    MaskHandle = mask.Take();
    return bitmap;
}

// For palette screens: each pixel's colour dithered (Floyd-Steinberg) into the web
// palette, transparent pixels stepped over and marked in the mask.
std::unique_ptr<TBitmap> TGIFSubImage::DoGetDitherBitmap() {
    const int width = Descriptor.Width, height = Descriptor.Height;
    auto bitmap = std::make_unique<TBitmap>();
    const TPalette palette = GetPalette();

    TGIFColorMap* colors = GetActiveColorMap();
    TGIFColor table[256];
    // Entries beyond the active table are filled lazily on first use, below.
    bool known[256] = {};
    for (int i = 0; i < colors->GetCount(); ++i) {
        table[i] = colors->Entries[static_cast<size_t>(i)];
        known[i] = true;
    }

    const bool hasTransparent = HasTransparency && ControlExtension != nullptr;
    // -1 matches no byte value, so with no transparency every pixel is dithered.
    const int transparent = hasTransparent ? ControlExtension->GetTransparentColorIndex() : -1;
    TMaskBuilder mask(MaskPending && hasTransparent && !MaskHandle, width, height);
    MaskPending = false;

    TNetscapeColorLookup lookup;
    TFloydSteinbergDitherer ditherer(width, lookup);
    {
        TDIBWriter writer(*bitmap, pf8bit, width, height, palette);
        TGIFColor chosen;
        for (int y = 0; y < height; ++y) {
            if (y % 32 == 0 && OwnerImage != nullptr)
                OwnerImage->Progress(psRunning, (y * 200 + height) / (height * 2), "Rendering...");
            const uint8_t* source = IndexData.data() + static_cast<size_t>(y) * width;
            uint8_t* target = writer.RowAt(y);
            const int step = ditherer.GetStep();
            // The ditherer gives each row's starting column and step; the bounds test on both
            // sides lets the loop run in either direction across the row.
            for (int x = ditherer.GetColumn(); x >= 0 && x < width; x += step) {
                const uint8_t index = source[x];
                if (index == transparent) {
                    // A transparent pixel's byte in the bitmap is not written here; only the mask
                    // marks it.
                    ditherer.SkipPixel();
                    if (mask.Active()) mask.Mark(x, y);
                    continue;
                }
                if (!known[index]) {
                    // Out of the table: warns, and takes entry 0 (or raises for an empty table).
                    table[index] = TGIFColorMap::ColorToTriple(colors->GetColor(index));
                    known[index] = true;
                }
                const TGIFColor& color = table[index];
                target[x] = static_cast<uint8_t>(
                    ditherer.DitherPixel(color.Red, color.Green, color.Blue, chosen));
            }
            ditherer.AdvanceRow();
        }
    }
    MaskHandle = mask.Take();
    return bitmap;
}
