#pragma once

#include "platform/imaging/palettes.h"

// The fixed palettes of the colour reduction methods. Every entry carries PC_NOCOLLAPSE
// except those of the web palette.
// The screen's 256-colour halftone palette.
TPalette SystemHalftonePalette();
// Grey levels 0, 128, 192 and 255.
TPalette FourGrayPalette();
// Black and white.
TPalette BlackWhitePalette();
// 256 grey levels, entry i = (i, i, i).
TPalette GrayRampPalette();
// The 216-colour web cube: entry 36 r + 6 g + b is (51 r, 51 g, 51 b).
TPalette WebPalette();
