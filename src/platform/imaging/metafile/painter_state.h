#pragma once

#include <cairo.h>
#include <memory>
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

// Sets the colour of Cr's source.
void SetSourceColor(cairo_t* Cr, TColor Color);
// A colour as the output surface stores it (0x00RRGGBB).
uint32_t SurfacePixel(TColor Color);
// True when Matrix maps axis-parallel rectangles to axis-parallel rectangles.
bool AxisAligned(const cairo_matrix_t& Matrix);
