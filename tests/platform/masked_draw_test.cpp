/*
 * Checks MaskedStretchDraw. Source builds an 8-bit picture whose pixel values are their raster
 * positions, and Mask builds a 1-bit bitmap from strings of 0 and 1, so each target pixel can be
 * predicted. At scales 1 and 2 the draw goes into a rectangle one column to the right. Pixels
 * under a set mask bit, and column 0, must keep the blue canvas; all others must show their source
 * grey. A mask whose size differs from the source must throw EInvalidGraphic.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/masked_draw.h"
#include "platform/imaging/graphic_errors.h"
#include "platform/imaging/palettes.h"

namespace {

// A 1-bit mask of Width x Height with the bits of Rows, one string of 0 and 1 a row.
std::unique_ptr<TBitmap> Mask(const std::vector<std::string>& Rows) {
    TDIBImage image;
    // The first string's length sets the width for every row.
    image.Allocate(static_cast<int>(Rows[0].size()), static_cast<int>(Rows.size()), pf1bit);
    image.ColorTable = BlackWhiteColorTable();
    for (size_t y = 0; y < Rows.size(); ++y)
        for (size_t x = 0; x < Rows[y].size(); ++x)
            if (Rows[y][x] == '1')
                image.Row(static_cast<int>(y))[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    auto mask = std::make_unique<TBitmap>();
    mask->SetDIB(std::move(image));
    return mask;
}

// An 8-bit source whose pixel i has index i of a grey table (level 10 i).
std::unique_ptr<TBitmap> Source(int Width, int Height) {
    TDIBImage image;
    image.Allocate(Width, Height, pf8bit);
    for (int i = 0; i < 256; ++i) {
        // The level wraps past 255, e.g. i = 26 gives 4; the 3 x 2 source uses only indices 0 to
        // 5.
        const auto level = static_cast<uint8_t>(10 * i);
        image.ColorTable.push_back(TRGBQuad{level, level, level, 0});
    }
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            image.Row(y)[x] = static_cast<uint8_t>(y * Width + x);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetDIB(std::move(image));
    return bitmap;
}

} // namespace

TEST(MaskedDraw, MaskedPixelsKeepTheCanvasAtAnySize) {
    const auto source = Source(3, 2);
    const auto mask = Mask({"010", "100"});
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        TBitmap target;
        // The brush is set before SetSize, and the test expects untouched pixels to show it: 255
        // in the first byte of each 24-bit pixel.
        target.Canvas().Brush.Color = RGBColor(0, 0, 255);
        target.SetSize(1 + 3 * scale, 2 * scale);
        MaskedStretchDraw(target.Canvas(), Rect(1, 0, 1 + 3 * scale, 2 * scale), *source, *mask);
        for (int y = 0; y < 2 * scale; ++y)
            for (int x = 0; x < 1 + 3 * scale; ++x) {
                const uint8_t* p = target.ScanLine(y) + 3 * x;
                // Maps a target pixel back to its source pixel: at scale 2, x = 4 gives sx = 3 / 2
                // = 1. Column 0 lies outside the drawn rectangle and counts as kept.
                const int sx = (x - 1) / scale, sy = y / scale;
                const bool kept = x == 0 || (sy == 0 && sx == 1) || (sy == 1 && sx == 0);
                // For example sy = 1, sx = 2 is index 5, so the level is 50, checked in the green
                // byte.
                const uint8_t level = static_cast<uint8_t>(10 * (sy * 3 + sx));
                if (kept)
                    EXPECT_EQ(p[0], 255) << x << "," << y; // the blue canvas
                else
                    EXPECT_EQ(p[1], level) << x << "," << y;
            }
    }
}

TEST(MaskedDraw, AMaskThatDoesNotFitIsRefused) {
    const auto source = Source(3, 2);
    TBitmap target;
    target.SetSize(3, 2);
    // A 2 x 2 mask against a 3 x 2 source.
    EXPECT_THROW(MaskedStretchDraw(target.Canvas(), Rect(0, 0, 3, 2), *source, *Mask({"01", "10"})),
                 EInvalidGraphic);
}
