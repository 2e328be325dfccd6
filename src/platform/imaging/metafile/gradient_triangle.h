#pragma once

#include <vector>

#include "platform/imaging/metafile/gdi_objects.h"

// The part of a shaded triangle that lies in Box, as a convex polygon (empty when the two do
// not meet). Each corner carries the colour the triangle's shading has at its place: the
// colours are mixed along the triangle's sides as the positions are, which is what shading
// linear across the triangle gives there.
std::vector<TGradientVertex> CutTriangle(const TGradientVertex (&Corners)[3], const TRectD& Box);
