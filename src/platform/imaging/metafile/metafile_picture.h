#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/metafile/metafile_header.h"

// A WMF or EMF picture held in memory, ready to be played at any size.
class TMetafilePicture {
  public:
    // Reads the header and walks every record once, checking their sizes; measures a plain
    // WMF that sets no window extent by playing it. Raises EInvalidGraphic for a damaged
    // file, or one whose size (at 32 bits a pixel) exceeds the decoding limit.
    explicit TMetafilePicture(std::vector<uint8_t> Data);

    int Width() const { return header_.Width; }
    int Height() const { return header_.Height; }
    const TMetafileHeader& Header() const { return header_; }
    const std::vector<uint8_t>& Bytes() const { return data_; }

    // Plays the picture scaled to DestWidth x DestHeight pixels with its top-left corner at
    // (DestX, DestY) over the pixels of an area Width x Height: 32-bit words 0x00RRGGBB
    // (blue in the first byte), Stride bytes a row (Width * 4), row 0 the top. Pixels the
    // picture leaves alone keep their colour. Raises EInvalidGraphic when a record is
    // malformed.
    void Play(uint8_t* Pixels, int Width, int Height, int Stride, double DestX, double DestY,
              double DestWidth, double DestHeight) const;

  private:
    std::vector<uint8_t> data_;
    TMetafileHeader header_;
    // A plain WMF placed by its measured bounds: where they start, in logical units.
    bool measured_ = false;
    double measuredLeft_ = 0, measuredTop_ = 0;

    friend struct TMetafilePlayback;
};
