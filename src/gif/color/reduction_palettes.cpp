/*
 * Builds the fixed reduction palettes as fresh lists of palette entries on each call: the halftone
 * one copied from the platform's table, grey ramps from listed levels or all 256 levels, and the 6
 * × 6 × 6 web cube.
 */
#include "gif/color/reduction_palettes.h"

TPalette SystemHalftonePalette() {
    TPalette palette;
    for (const TRGBQuad& quad : HalftonePalette())
        palette.push_back(TPaletteEntry{quad.rgbRed, quad.rgbGreen, quad.rgbBlue, PC_NOCOLLAPSE});
    return palette;
}

namespace {

// The levels keep their listed order as palette indices, and each level is cast to a byte, so a
// level outside 0..255 wraps modulo 256.
TPalette Greys(std::initializer_list<int> levels) {
    TPalette palette;
    for (int level : levels) {
        const auto value = static_cast<uint8_t>(level);
        palette.push_back(TPaletteEntry{value, value, value, PC_NOCOLLAPSE});
    }
    return palette;
}

} // namespace

TPalette FourGrayPalette() {
    return Greys({0, 128, 192, 255});
}

TPalette BlackWhitePalette() {
    return Greys({0, 255});
}

TPalette GrayRampPalette() {
    TPalette palette;
    for (int i = 0; i < 256; ++i) {
        const auto value = static_cast<uint8_t>(i);
        palette.push_back(TPaletteEntry{value, value, value, PC_NOCOLLAPSE});
    }
    return palette;
}

TPalette WebPalette() {
    TPalette palette;
    // Blue varies fastest: r = 1, g = 2, b = 3 lands at index 36 + 12 + 3 = 51 as (51, 102, 153),
    // and 51 × 5 = 255 keeps every channel within a byte.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(TPaletteEntry{static_cast<uint8_t>(51 * r),
                                                static_cast<uint8_t>(51 * g),
                                                static_cast<uint8_t>(51 * b), 0});
    return palette;
}
