#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/imaging/pixel_types.h"

// One colour-table entry as a device-independent bitmap stores it.
struct TRGBQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;

    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_JPEG = 4;
constexpr uint32_t BI_PNG = 5;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

// The 40-byte header of a device-independent bitmap.
struct BITMAPINFOHEADER {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = BI_RGB;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// Bits a pixel occupies in memory; 15-bit pixels take 16. 0 for pfDevice and pfCustom.
int BitsPerPixel(TPixelFormat Format);
// True for the formats whose pixels are colour-table indices.
bool IsIndexedFormat(TPixelFormat Format);
// Bytes of one row of Width pixels, padded to a multiple of 4.
constexpr int64_t DIBRowBytes(int64_t Width, int BitsPerPixel) {
    return ((Width * BitsPerPixel + 31) & ~int64_t{31}) / 8;
}

// An allocator whose containers leave the bytes they grow by uninitialised (resize), so
// that a decoder writing every byte of a picture does not first pay for zeroing it.
// Values given explicitly (assign, insert) are written as usual.
template <typename T> struct TUninitializedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = TUninitializedAllocator<U>;
    };
    TUninitializedAllocator() = default;
    template <typename U> TUninitializedAllocator(const TUninitializedAllocator<U>&) {}
    template <typename U, typename... Args> void construct(U* At, Args&&... Values) {
        if constexpr (sizeof...(Values) == 0)
            ::new (static_cast<void*>(At)) U;
        else
            ::new (static_cast<void*>(At)) U(std::forward<Args>(Values)...);
    }
};

using TPixelBytes = std::vector<uint8_t, TUninitializedAllocator<uint8_t>>;

// Pixels in device-independent layout: rows bottom-up, each padded to 4 bytes; 24-bit
// pixels blue, green, red; 32-bit pixels blue, green, red and a fourth byte; 16-bit 5-6-5
// and 15-bit 5-5-5 pixels little-endian. Indexed formats carry up to 256 colours.
struct TDIBImage {
    int Width = 0;
    int Height = 0;
    TPixelFormat PixelFormat = pf24bit;
    std::vector<TRGBQuad> ColorTable;
    TPixelBytes Bits;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    int64_t RowBytes() const { return DIBRowBytes(Width, BitsPerPixel(PixelFormat)); }
    // Row Y counted from the top.
    uint8_t* Row(int Y) { return Bits.data() + (Height - 1 - Y) * RowBytes(); }
    const uint8_t* Row(int Y) const { return Bits.data() + (Height - 1 - Y) * RowBytes(); }

    // Sizes the pixel memory for Width x Height in Format, all bytes zero, after checking
    // the size against the decoding limit.
    void Allocate(int NewWidth, int NewHeight, TPixelFormat Format);
    // The same with the bytes left as they come: for a decoder that writes every byte of
    // every row, padding included.
    void AllocateUnset(int NewWidth, int NewHeight, TPixelFormat Format);
};
