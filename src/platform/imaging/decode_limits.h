#pragma once

#include <cstdint>

// Decoders refuse a picture whose pixels would need more memory than this before they
// allocate anything. 1 GiB unless lowered (fuzz targets lower it); a thread may lower it
// further for itself with TThreadDecodeLimit.
int64_t MaxDecodeBytes();
void SetMaxDecodeBytes(int64_t Bytes);

// The longest side a picture may have: 65535 pixels, the most a JPEG or a GIF can record.
// A BMP or PNG claiming more is no real picture, and the frame arithmetic stays far from
// the ends of its integers.
constexpr int64_t MaxPictureSide = 65535;

// For a picture read from a file, before it is allocated: raises EInvalidGraphic when a
// Kind picture of Width x Height pixels at BitsPerPixel is not a valid size, and
// EPictureTooLarge when it has a side longer than MaxPictureSide or would exceed the limit.
void CheckDecodeSize(const char* Kind, int64_t Width, int64_t Height, int BitsPerPixel);
// For any bitmap: the same, without the limit on a side.
void CheckBitmapSize(const char* Kind, int64_t Width, int64_t Height, int BitsPerPixel);

// While it lives, decodes on the constructing thread may use at most Bytes (or the
// process-wide limit, if that is lower).
class TThreadDecodeLimit {
  public:
    explicit TThreadDecodeLimit(int64_t Bytes);
    ~TThreadDecodeLimit();
    TThreadDecodeLimit(const TThreadDecodeLimit&) = delete;
    TThreadDecodeLimit& operator=(const TThreadDecodeLimit&) = delete;

  private:
    int64_t previous_;
};
