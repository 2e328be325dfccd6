#pragma once

#include <memory>

#include "platform/imaging/metafile/gdi_objects.h"

struct TPointD {
    double X = 0;
    double Y = 0;
};

// Mapping modes.
enum : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

// Background modes, polygon fill modes, arc directions, graphics modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };
enum : int { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };

// Binary raster operations of pens and brushes.
enum : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Text alignment.
enum : uint32_t {
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_HORIZONTAL_MASK = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
    TA_VERTICAL_MASK = 24,
};

// How a new clip combines with the present one.
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// A world transform: x' = x M11 + y M21 + Dx, y' = x M12 + y M22 + Dy.
struct TXForm {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

    // This transform followed by Then.
    TXForm Then(const TXForm& Then) const;
    // True when every entry is finite and the transform can be inverted.
    bool Usable() const;
};

struct TClip;

// The drawing state of a playback: what SaveDC keeps and RestoreDC brings back.
struct TDeviceContext {
    int MapMode = MM_TEXT;
    TPointD WindowOrg{0, 0}, WindowExt{1, 1};
    TPointD ViewportOrg{0, 0}, ViewportExt{1, 1};
    TXForm World;
    int GraphicsMode = GM_COMPATIBLE;

    std::shared_ptr<const TPen> Pen;
    std::shared_ptr<const TBrush> Brush;
    std::shared_ptr<const TFont> Font;
    std::shared_ptr<const TLogicalPalette> Palette;

    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    int BkMode = OPAQUE;
    int PolyFillMode = ALTERNATE;
    int Rop2 = R2_COPYPEN;
    int StretchMode = 1;
    uint32_t TextAlign = 0;
    int ArcDirection = AD_COUNTERCLOCKWISE;
    double MiterLimit = 10;
    int TextCharExtra = 0;
    TPointD Position;
    TPointD BrushOrg;

    // Output pixels the clip keeps; null keeps everything.
    std::shared_ptr<const TClip> Clip;
};
