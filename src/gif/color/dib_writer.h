#pragma once

#include <cstdint>
#include <vector>

#include "gif/color/dib_access.h"
#include "platform/imaging/palettes.h"

// Builds an 8-bit (with the colours of a palette) or 24-bit device-independent bitmap row
// by row and hands it to the target bitmap when released.
class TDIBWriter : public TDIB {
  public:
    // Raises GIFException for a format other than 8 or 24 bits or a zero size. A negative
    // Height stores the rows top-down.
    TDIBWriter(TBitmap& Target, TPixelFormat PixelFormat, int Width, int Height,
               const TPalette& Palette);
    // Commits the pixels to the target bitmap when any were made.
    ~TDIBWriter() override;

    // Row Y, row 0 the top; the pixel memory is made on the first call.
    uint8_t* RowAt(int Y);
    // Loads the built pixels into the target; the writer holds none afterwards.
    void CommitToBitmap();

    int GetWidth() const { return Width; }
    int GetHeight() const { return Height; }
    int64_t GetRowBytes() const { return RowBytes; }

  private:
    void EnsureBits();

    int Width;
    int Height;
    TPalette Palette;
    std::vector<TRGBQuad> ColorTable;
    int64_t RowBytes;
    TPixelBytes Bits;
    bool HasBits = false;
};
