#pragma once

#include <cstdint>
#include <vector>

#include "platform/avifile/avi_types.h"
#include "platform/classes/little_endian.h"

// A stream format of a video stream: a BITMAPINFOHEADER, the codec's own data that some
// compressors keep right after it (counted in biSize), then the colour table of biClrUsed
// entries of four bytes (blue, green, red, 0).
struct TBitmapFormat {
    BITMAPINFOHEADER Header;
    std::vector<uint8_t> CodecData;
    std::vector<uint8_t> ColourTable;

    std::vector<uint8_t> Serialize() const;
    // False when Data is too short for the header it starts with, the codec data its biSize
    // counts or the colour table it announces.
    static bool Parse(const uint8_t* Data, uint32_t Size, TBitmapFormat& Format);
    // Bytes of one row of pixels, padded to a multiple of 4.
    uint32_t RowBytes() const;
};
