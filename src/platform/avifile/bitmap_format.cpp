/*
 * Converts a video stream format between its little-endian bytes and TBitmapFormat: Parse checks
 * the sizes the header declares against the buffer before it copies the fields, the codec data and
 * the colour table, and Serialize writes them back in that same order. RowBytes gives the padded
 * row length that frame sizes follow from.
 */
#include "platform/avifile/bitmap_format.h"

#include <cstdlib>

std::vector<uint8_t> TBitmapFormat::Serialize() const {
    std::vector<uint8_t> out;
    out.reserve(BitmapInfoHeaderSize + CodecData.size() + ColourTable.size());
    // biSize here and biClrUsed below are derived from the two vectors rather than taken from
    // Header, so they always match the bytes that follow them.
    PutLE32(out, BitmapInfoHeaderSize + static_cast<uint32_t>(CodecData.size()));
    PutLE32(out, static_cast<uint32_t>(Header.biWidth));
    PutLE32(out, static_cast<uint32_t>(Header.biHeight));
    PutLE16(out, Header.biPlanes);
    PutLE16(out, Header.biBitCount);
    PutLE32(out, Header.biCompression);
    PutLE32(out, Header.biSizeImage);
    PutLE32(out, static_cast<uint32_t>(Header.biXPelsPerMeter));
    PutLE32(out, static_cast<uint32_t>(Header.biYPelsPerMeter));
    PutLE32(out, static_cast<uint32_t>(ColourTable.size() / 4));
    PutLE32(out, Header.biClrImportant);
    out.insert(out.end(), CodecData.begin(), CodecData.end());
    out.insert(out.end(), ColourTable.begin(), ColourTable.end());
    return out;
}

bool TBitmapFormat::Parse(const uint8_t* Data, uint32_t Size, TBitmapFormat& Format) {
    if (Data == nullptr || Size < BitmapInfoHeaderSize) return false;
    BITMAPINFOHEADER& h = Format.Header;
    h.biSize = GetLE32(Data);
    if (h.biSize < BitmapInfoHeaderSize || h.biSize > Size) return false;
    h.biWidth = static_cast<int32_t>(GetLE32(Data + 4));
    h.biHeight = static_cast<int32_t>(GetLE32(Data + 8));
    h.biPlanes = GetLE16(Data + 12);
    h.biBitCount = GetLE16(Data + 14);
    h.biCompression = GetLE32(Data + 16);
    h.biSizeImage = GetLE32(Data + 20);
    h.biXPelsPerMeter = static_cast<int32_t>(GetLE32(Data + 24));
    h.biYPelsPerMeter = static_cast<int32_t>(GetLE32(Data + 28));
    h.biClrUsed = GetLE32(Data + 32);
    h.biClrImportant = GetLE32(Data + 36);
    // Size - biSize cannot wrap, because biSize <= Size was checked above; with biSize 40 and 256
    // colours, 1024 more bytes must follow.
    if (h.biClrUsed > 256 || Size - h.biSize < 4 * h.biClrUsed) return false;
    Format.CodecData.assign(Data + BitmapInfoHeaderSize, Data + h.biSize);
    Format.ColourTable.assign(Data + h.biSize, Data + h.biSize + 4 * h.biClrUsed);
    return true;
}

uint32_t TBitmapFormat::RowBytes() const {
    // The 64-bit absolute width keeps negative widths and large products in range: 101 pixels at
    // 24 bits are 2424 bits, rounded up to 76 words of 32 bits, so 304 bytes.
    const uint64_t bits =
        static_cast<uint64_t>(std::abs(static_cast<int64_t>(Header.biWidth))) * Header.biBitCount;
    return static_cast<uint32_t>(((bits + 31) / 32) * 4);
}
