/*
 * Converts the bitmap to the requested format before any row is read.
 */
#include "gif/color/dib_reader.h"

TDIBReader::TDIBReader(TBitmap& Bitmap, TPixelFormat PixelFormat) : TDIB(Bitmap, PixelFormat) {
    Bitmap.SetPixelFormat(PixelFormat);
}
