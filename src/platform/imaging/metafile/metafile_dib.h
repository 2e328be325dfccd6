#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/imaging/metafile/gdi_objects.h"

// Colour usage of a bitmap's colour table: RGB entries, or 16-bit indices into the
// selected logical palette.
constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t DIB_PAL_COLORS = 1;

// Decodes a device-independent bitmap of a metafile record: its info header and colour
// table (Info) and its pixels (Bits), which the records keep apart or together. 1 to 32
// bits per pixel, run-length encoded, bit fields, and embedded JPEG or PNG data. The
// fourth byte of 32-bit pixels is taken as opacity only when KeepAlpha is set. Raises
// EInvalidGraphic for a damaged bitmap or one beyond the decoding limit; returns null for
// embedded JPEG or PNG data that does not decode.
std::shared_ptr<const TMetafileImage>
DecodeMetafileDIB(const uint8_t* Info, size_t InfoSize, const uint8_t* Bits, size_t BitsSize,
                  uint32_t Usage, const TLogicalPalette* Palette, bool KeepAlpha = false);

// A packed bitmap: info header, colour table and pixels one after the other.
std::shared_ptr<const TMetafileImage>
DecodePackedDIB(const uint8_t* Data, size_t Size, uint32_t Usage, const TLogicalPalette* Palette);

// A device-dependent bitmap of the oldest records (type, width, height, bytes a row,
// planes, bits a pixel, then the rows top first). 1-bit bitmaps come out Monochrome; 24-
// and 32-bit ones are read; others give null.
std::shared_ptr<const TMetafileImage> DecodeBitmap16(const uint8_t* Data, size_t Size);
