#pragma once

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

// Draws Source scaled into Dest of Canvas (nearest pixel, like StretchDraw) through Mask,
// a 1-bit bitmap of Source's size: where a mask bit is 1 the canvas keeps its pixel,
// elsewhere it takes Source's. Raises EInvalidGraphic when the mask does not fit Source.
void MaskedStretchDraw(TCanvas& Canvas, const TRect& Dest, const TBitmap& Source,
                       const TBitmap& Mask);
