#include "platform/graphics/masked_draw.h"

#include "platform/imaging/graphic_errors.h"
#include "platform/imaging/pixel_rows.h"

void MaskedStretchDraw(TCanvas& Canvas, const TRect& Dest, const TBitmap& Source,
                       const TBitmap& Mask) {
    if (Source.Empty()) return;
    const int width = Source.Width(), height = Source.Height();
    if (Mask.Width() != width || Mask.Height() != height || Mask.PixelFormat() != pf1bit)
        throw EInvalidGraphic("The mask does not fit the picture it masks");
    // The source with an opacity of 0 where the mask is set and 255 elsewhere, drawn by
    // blending: a fully opaque pixel replaces, a fully clear one keeps what is there.
    TDIBImage masked;
    masked.Allocate(width, height, pf32bit);
    const std::vector<TRGBQuad> table = PaddedColorTable(Source.ColorTable());
    for (int y = 0; y < height; ++y) {
        uint8_t* out = masked.Row(y);
        ReadRowBGRA(Source.PixelFormat(), Source.ScanLine(y), width, table.data(), out);
        const uint8_t* bits = Mask.ScanLine(y);
        for (int x = 0; x < width; ++x)
            out[4 * x + 3] = (bits[x >> 3] & (0x80 >> (x & 7))) != 0 ? 0 : 255;
    }
    TBitmap layer;
    layer.SetDIB(std::move(masked));
    Canvas.StretchPixels(Dest, layer, Rect(0, 0, width, height), TCanvas::TBlend::Alpha);
}
