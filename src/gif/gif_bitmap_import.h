#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"

class TDIBReader;
class TGIFSubImage;

// Clears Frame and makes it from Source: its size, its pixels as colour indices and its
// local colour table. A 1-, 4- or 8-bit bitmap keeps its own colour table and indices;
// any other is reduced to at most 256 colours with the reduction settings of the frame's
// document (ColorReduction, DitherMode, ReductionBits) and leaves Source as it was. The
// bitmap the pixels came from stays with the frame as its CachedBitmap. A source marked
// Transparent gets its see-through pixels as a transparent colour. An empty source gives
// an empty frame. The document hears "Converting..." progress. Raises GIFException "Image
// too large for GIF: width and height must be at most 65535" for a larger source, and
// whatever the reduction raises.
void ImportBitmap(TGIFSubImage& Frame, const TBitmap& Source);

// The importers of ImportBitmap, one per pixel format; each takes the colour table and
// the rows of Reader's bitmap into Frame, whose pixel data has the bitmap's size.
void ImportIndexed1(TGIFSubImage& Frame, TDIBReader& Reader);
void ImportIndexed4(TGIFSubImage& Frame, TDIBReader& Reader);
void ImportIndexed8(TGIFSubImage& Frame, TDIBReader& Reader);
// Builds the colour table from the colours met, in the order first met; the 257th
// colour raises GIFException "Color table overflow".
void ImportTrueColor(TGIFSubImage& Frame, TDIBReader& Reader);

// Makes the pixels whose Mask byte is not 0 transparent: the colours no pixel uses are
// dropped from the frame's local table, black is added for the see-through pixels and a
// graphic control extension names it. A table without room for black (256 colours in
// use) or a mask without a set pixel leaves the frame as it was.
void ApplyMaskTransparency(TGIFSubImage& Frame, const std::vector<uint8_t>& Mask);
