#pragma once

#include <cstdint>

#include "gif/color/dib_access.h"

// Reads a bitmap's rows in the given format; the bitmap is converted to that format when
// the reader is made.
class TDIBReader : public TDIB {
  public:
    TDIBReader(TBitmap& Bitmap, TPixelFormat PixelFormat);

    int GetWidth() const { return Bitmap.GetWidth(); }
    int GetHeight() const { return Bitmap.GetHeight(); }
    // Row Y, row 0 the top.
    const uint8_t* RowAt(int Y) const { return Bitmap.ScanLine(Y); }
};
