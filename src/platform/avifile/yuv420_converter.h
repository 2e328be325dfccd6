#pragma once

#include <cstdint>
#include <vector>

// Turns the rows of a device-independent bitmap (8 bits with a colour table, 24 or 32 bits
// blue-green-red) into planar Y'CbCr 4:2:0 of BT.601 in the studio range (16-235, 16-240),
// what untagged MPEG-4 and H.264 video is read as. Each chroma sample is the mean of the
// 2x2 pixels it covers (of those that exist at an odd edge).
class TYuv420Converter {
  public:
    // Width x Height pixels of BitCount bits; Palette holds 256 entries of blue, green, red, 0
    // when BitCount is 8.
    TYuv420Converter(int Width, int Height, int BitCount, const uint8_t* Palette);

    struct Planes {
        uint8_t* Data[3]; // Y, Cb, Cr
        int Stride[3];
    };
    // Rows start at Top and follow each other RowStep bytes apart (negative for a
    // bitmap stored bottom-up).
    void Convert(const uint8_t* Top, long RowStep, const Planes& Out);

  private:
    // Splits a row of the bitmap into blue, green and red planes, the upper (0) or the
    // lower (1) of a pair of rows.
    void ToPlanes(const uint8_t* row, int which);

    int width_, height_, bitCount_;
    uint8_t palette_[256 * 4] = {};
    std::vector<uint8_t> bgr_;          // a row of 8 or 32 bits as blue-green-red
    std::vector<uint8_t> planes_[2][3]; // two rows of blue, green, red planes
};
