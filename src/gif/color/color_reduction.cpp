/*
 * Reduces a bitmap to an 8-bit indexed copy. It first builds the palette of the chosen method,
 * then a colour lookup over that palette, then a dither engine, and fills the new bitmap row by
 * row with palette indices for the 24-bit source pixels. If the palette is missing, the lookup has
 * no colours, or no engine is made, the still-empty result bitmap is returned. When the lookup is
 * the cell matcher and the engine is the plain base engine, a direct walk replaces the per-pixel
 * virtual dithering call.
 */
#include "gif/color/color_reduction.h"

#include <optional>
#include <typeinfo>

#include "gif/color/dib_reader.h"
#include "gif/color/dib_writer.h"
#include "gif/color/dither_engine.h"
#include "gif/color/fast_color_lookup.h"
#include "gif/color/fixed_color_lookups.h"
#include "gif/color/octree_palette.h"
#include "gif/color/reduction_palettes.h"

namespace {

// Passed as the tree depth to both octree-quantizing methods.
constexpr int OctreeDepth = 8;

// Returns nullopt only for rmNone or a value outside the enumeration. rmPalette without a custom
// palette gives an empty TPalette instead.
std::optional<TPalette> PaletteOfMethod(TColorReduction method, TDIBReader& reader,
                                        int reductionBits, const TPalette* customPalette) {
    switch (method) {
    case rmWindows20:
        return SystemDefaultPalette();
    case rmWindows256:
        return SystemHalftonePalette();
    case rmWindowsGray:
        return FourGrayPalette();
    case rmMonochrome:
        return BlackWhitePalette();
    case rmGrayScale:
        return GrayRampPalette();
    case rmNetscape:
        return WebPalette();
    case rmQuantize:
        // For example, 4 bits asks for 1 << 4 = 16 colours; 0 or 9 throws before the image is
        // scanned.
        if (reductionBits < 1 || reductionBits > 8)
            throw GIFException("Invalid Bits Per Pixel value");
        return BuildOctreePalette(reader, 1 << reductionBits, OctreeDepth, false);
    case rmQuantizeWindows:
        // Always asks for 256 colours, whatever ReductionBits holds.
        return BuildOctreePalette(reader, 256, OctreeDepth, true);
    case rmPalette:
        return customPalette != nullptr ? *customPalette : TPalette{};
    case rmNone:
        break;
    }
    return std::nullopt;
}

// Only the monochrome, grey-scale and Netscape methods get dedicated lookups. Every other method,
// including the quantized and custom palettes, is matched through TFastColorLookup over the
// palette.
std::unique_ptr<TColorLookup> LookupOfMethod(TColorReduction method, const TPalette& palette) {
    switch (method) {
    case rmMonochrome:
        return std::make_unique<TMonochromeLookup>();
    case rmGrayScale:
        return std::make_unique<TGrayScaleLookup>();
    case rmNetscape:
        return std::make_unique<TNetscapeColorLookup>();
    default:
        return std::make_unique<TFastColorLookup>(palette);
    }
}

// The engine chooses each row's start column and step. The loop runs until x leaves 0..width-1, so
// a negative step walks the row right to left. Source pixels are three bytes in blue, green, red
// order, so pixel[2] is passed as red.
void MatchRows(TDIBReader& reader, TDIBWriter& writer, TDitherEngine& ditherer) {
    const int width = reader.GetWidth();
    const int height = reader.GetHeight();
    TGIFColor chosen;
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = reader.RowAt(y);
        uint8_t* target = writer.RowAt(y);
        // Read again for every row, since the engine's direction can change after AdvanceRow.
        const int step = ditherer.GetStep();
        for (int x = ditherer.GetColumn(); x >= 0 && x < width; x += step) {
            const uint8_t* pixel = source + 3 * x;
            target[x] =
                static_cast<uint8_t>(ditherer.DitherPixel(pixel[2], pixel[1], pixel[0], chosen));
        }
        ditherer.AdvanceRow();
    }
}

// The same walk for the plain engine on the cell matcher, without a virtual call per
// pixel. The order of the matches, which decides the answers of the matcher's empty
// cells, is the engine's: even rows left to right, odd rows right to left.
void MatchRowsNearest(TDIBReader& reader, TDIBWriter& writer, TFastColorLookup& lookup) {
    const int width = reader.GetWidth();
    const int height = reader.GetHeight();
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = reader.RowAt(y);
        uint8_t* target = writer.RowAt(y);
        // Odd rows start from their last pixel. For width 4, source moves 9 bytes ahead to pixel 3
        // and then back 3 bytes per step.
        if (y % 2 == 0) {
            for (int x = 0; x < width; ++x, source += 3)
                target[x] =
                    static_cast<uint8_t>(lookup.MatchIndex(source[2], source[1], source[0]));
        } else {
            source += 3 * (width - 1);
            for (int x = width - 1; x >= 0; --x, source -= 3)
                target[x] =
                    static_cast<uint8_t>(lookup.MatchIndex(source[2], source[1], source[0]));
        }
    }
}

} // namespace

std::unique_ptr<TBitmap> ReduceColors(TBitmap& Bitmap, TColorReduction ColorReduction,
                                      TDitherMode DitherMode, int ReductionBits,
                                      const TPalette* CustomPalette) {
    auto result = std::make_unique<TBitmap>();
    // With no reduction the copy only changes format, to 24 bits, and gets no palette.
    if (ColorReduction == rmNone) {
        result->Assign(&Bitmap);
        result->SetPixelFormat(pf24bit);
        return result;
    }
    // The reader converts the caller's Bitmap itself to 24 bits, not a copy.
    TDIBReader reader(Bitmap, pf24bit);
    const std::optional<TPalette> palette =
        PaletteOfMethod(ColorReduction, reader, ReductionBits, CustomPalette);
    if (!palette) return result;
    const std::unique_ptr<TColorLookup> lookup = LookupOfMethod(ColorReduction, *palette);
    if (lookup->GetColorCount() == 0) return result;
    const std::unique_ptr<TDitherEngine> ditherer =
        CreateDitherer(DitherMode, reader.GetWidth(), *lookup);
    if (!ditherer) return result;
    {
        TDIBWriter writer(*result, pf8bit, reader.GetWidth(), reader.GetHeight(), *palette);
        auto* fastLookup = dynamic_cast<TFastColorLookup*>(lookup.get());
        const TDitherEngine& engine = *ditherer;
        // typeid must match exactly, so any engine derived from TDitherEngine takes the general
        // walk with its per-pixel calls.
        if (fastLookup != nullptr && typeid(engine) == typeid(TDitherEngine))
            MatchRowsNearest(reader, writer, *fastLookup);
        else
            MatchRows(reader, writer, *ditherer);
    }
    return result;
}
