#pragma once

#include "platform/graphics/bitmap.h"

// Row access to a bitmap in one pixel format.
class TDIB {
  public:
    TDIB(TBitmap& Bitmap, TPixelFormat PixelFormat) : Bitmap(Bitmap), PixelFormat(PixelFormat) {}
    virtual ~TDIB() = default;
    TDIB(const TDIB&) = delete;
    TDIB& operator=(const TDIB&) = delete;

    TPixelFormat GetPixelFormat() const { return PixelFormat; }

  protected:
    TBitmap& Bitmap;
    TPixelFormat PixelFormat;
};
