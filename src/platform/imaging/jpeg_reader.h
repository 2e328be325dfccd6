#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/imaging/dib_image.h"

// Decodes a JPEG file held in memory at full size into 24-bit pixels: baseline and
// progressive, greyscale, YCbCr, RGB, CMYK and YCCK (Adobe's inverted CMYK included).
// Raises EInvalidGraphic for a corrupt or truncated file, never ends the process. Damaged
// data that the decoder gets past (a bad code, a segment cut short, stray bytes) leaves the
// picture usable; Damage, when given, receives the decoder's first word about it, and is
// empty for a sound file.
TDIBImage ReadJPEG(const uint8_t* Data, size_t Size, std::string* Damage = nullptr);
