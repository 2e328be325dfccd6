#pragma once

#include <cairo.h>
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
// The pixels of Region within Width pixels of a left or right edge of it, or within Height
// pixels of a top or bottom edge.
std::vector<cairo_rectangle_int_t> RegionFrame(const std::vector<cairo_rectangle_int_t>& Region,
                                               int Width, int Height);
