#pragma once

#include <cstdint>
#include <vector>

#include "platform/imaging/dib_image.h"
#include "platform/imaging/palettes.h"

// Writes columns From..To-1 of Row in Format from Source, which holds one blue, green,
// red, fourth-byte pixel per column starting at column From. Indexed formats take the
// nearest entry through Matcher (unused otherwise); 32-bit rows take the fourth byte.
void WriteRowBGRA(TPixelFormat Format, const uint8_t* Source, int From, int To,
                  TColorMatcher* Matcher, uint8_t* Row);

// Reads Count pixels of a row in Format into Out as blue, green, red and a fourth byte
// (the stored fourth byte at 32 bits, 0 otherwise). Table holds 256 entries for indexed
// formats (entries past a bitmap's own colours are black) and is unused otherwise.
void ReadRowBGRA(TPixelFormat Format, const uint8_t* Row, int Count, const TRGBQuad* Table,
                 uint8_t* Out);
// The colour table padded with black to 256 entries, for ReadRowBGRA.
std::vector<TRGBQuad> PaddedColorTable(const std::vector<TRGBQuad>& Table);
