#pragma once

#include <cairo.h>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/imaging/metafile/painter.h"

// The clip of a playback in output pixels: a region of whole pixels (absent: no limit)
// intersected with every shape of a list. A shape keeps what its path covers, or what it
// does not cover when Outside is set. Clips are shared between saved states and never
// changed once made.
struct TClip {
    struct TShape {
        TPath Path;
        cairo_fill_rule_t Rule = CAIRO_FILL_RULE_WINDING;
        bool Outside = false;
    };

    bool HasRegion = false;
    // Whole-pixel rectangles: x, y, width, height.
    std::vector<cairo_rectangle_int_t> Region;
    std::vector<TShape> Shapes;
};

// Region arithmetic on rectangle lists (no region: everything).
std::vector<cairo_rectangle_int_t> CombineRegions(const std::vector<cairo_rectangle_int_t>& A,
                                                  const std::vector<cairo_rectangle_int_t>& B,
                                                  int Mode);
// The most rectangles any combination of A and B can come to, found without making it: cut
// at every top and bottom edge of either, a combination has no more rectangles in a band
// than A and B have there together. Strips across strips make a grid, so this can be far
// more than A and B have.
size_t CombinationBound(const std::vector<cairo_rectangle_int_t>& A,
                        const std::vector<cairo_rectangle_int_t>& B);
// The pixels of Region within Width pixels of a left or right edge of it, or within Height
// pixels of a top or bottom edge; nothing when a step of the work could come to more than
// Limit rectangles.
std::optional<std::vector<cairo_rectangle_int_t>>
RegionFrame(const std::vector<cairo_rectangle_int_t>& Region, int Width, int Height, size_t Limit);
