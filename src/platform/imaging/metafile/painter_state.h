#pragma once

#include <cairo.h>
#include <memory>
#include <utility>
#include <vector>

#include "platform/imaging/metafile/clip_region.h"
#include "platform/imaging/metafile/painter.h"

// What a TPainter keeps besides the drawing state: shared by its source files.
struct TPainter::TState {
    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    TOutputSetup Setup;
    bool Measuring = false;
    int SurfaceWidth = 0; // image surfaces only
    int SurfaceHeight = 0;

    cairo_matrix_t Matrix{1, 0, 0, 1, 0, 0};
    bool MatrixValid = false;

    std::vector<TDeviceContext> Saved;
    size_t UnkeptSaves = 0;

    TPath Bracket;
    bool InPath = false;
    bool FigureOpen = false;

    // Faces that stood in for characters the chosen faces lack (references held), and how
    // many fontconfig searches found or did not find them.
    std::vector<cairo_font_face_t*> FallbackFaces;
    size_t FallbackSearches = 0;
    size_t FontSearches = 0;

    // The clip cairo holds, kept alive so that a new clip can never be taken for it.
    std::shared_ptr<const TClip> AppliedClip;
    bool ClipApplied = false;
};

// The stand-in for "everything" in region arithmetic, in output pixels: far beyond any
// surface, well within what cairo's coordinates hold.
constexpr int Everywhere = 1 << 22;
constexpr double Pi = 3.14159265358979323846;

inline TPointD Apply(const cairo_matrix_t& M, TPointD P) {
    cairo_matrix_transform_point(&M, &P.X, &P.Y);
    return P;
}

inline TRectD Normalized(TRectD R) {
    if (R.Left > R.Right) std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
    return R;
}

inline cairo_rectangle_int_t Everything() {
    return cairo_rectangle_int_t{-Everywhere, -Everywhere, 2 * Everywhere, 2 * Everywhere};
}

// Sets the colour of Cr's source.
void SetSourceColor(cairo_t* Cr, TColor Color);
// A colour as the output surface stores it (0x00RRGGBB).
uint32_t SurfacePixel(TColor Color);
// True when Matrix maps axis-parallel rectangles to axis-parallel rectangles.
bool AxisAligned(const cairo_matrix_t& Matrix);
