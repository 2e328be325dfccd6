/*
 * Maps pixel formats to their bits per pixel and marks the indexed ones. It also sizes a
 * TDIBImage's pixel memory, and Allocate zeroes what AllocateUnset leaves unset.
 */
#include "platform/imaging/dib_image.h"

#include <algorithm>

#include "platform/imaging/decode_limits.h"
#include "platform/imaging/graphic_errors.h"

int BitsPerPixel(TPixelFormat Format) {
    switch (Format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
        return 32;
    default:
        return 0;
    }
}

bool IsIndexedFormat(TPixelFormat Format) {
    return Format == pf1bit || Format == pf4bit || Format == pf8bit;
}

void TDIBImage::Allocate(int NewWidth, int NewHeight, TPixelFormat Format) {
    AllocateUnset(NewWidth, NewHeight, Format);
    std::fill(Bits.begin(), Bits.end(), uint8_t{0});
}

void TDIBImage::AllocateUnset(int NewWidth, int NewHeight, TPixelFormat Format) {
    const int bits = BitsPerPixel(Format);
    // Formats outside the switch give 0 and are refused.
    if (bits == 0) throw EInvalidGraphic("Invalid pixel format");
    // The check comes before any field changes, so a refused size leaves the image as it was.
    CheckBitmapSize("The", NewWidth, NewHeight, bits);
    Width = NewWidth;
    Height = NewHeight;
    PixelFormat = Format;
    Bits.clear();
    // Clearing first means a reallocation copies no old bytes. For example, 3 pixels at 24 bits
    // give a 12-byte row.
    Bits.resize(static_cast<size_t>(RowBytes() * Height));
}
