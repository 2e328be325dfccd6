#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text of metafile records as Unicode code points. Units receives, for every code point,
// how many string units (bytes, or 16-bit units for wide text) it was made of, so that
// per-unit spacing arrays can be summed per character.

// 8-bit text in the code page of a font character set (ANSI_CHARSET, SHIFTJIS_CHARSET,
// ...). Bytes that do not decode become U+FFFD.
std::vector<uint32_t> DecodeCodePageText(const uint8_t* Bytes, size_t Count, uint8_t CharSet,
                                         std::vector<int>& Units);
// UTF-16LE text of Count units; unpaired surrogates become U+FFFD.
std::vector<uint32_t> DecodeWideText(const uint8_t* Bytes, size_t Count, std::vector<int>& Units);
// A face name of Count bytes in a code page, up to its first NUL, as UTF-8.
std::string FaceNameFromCodePage(const uint8_t* Bytes, size_t Count, uint8_t CharSet);
// A face name of Count UTF-16LE units, up to its first NUL, as UTF-8.
std::string FaceNameFromWide(const uint8_t* Bytes, size_t Count);

// The Unicode character a character code of the Symbol font stands for (Greek letters,
// mathematical signs); codes also come in the private range U+F020 to U+F0FF.
uint32_t SymbolFontToUnicode(uint32_t Code);

std::string ToUtf8(const std::vector<uint32_t>& CodePoints);

constexpr uint8_t SYMBOL_CHARSET = 2;
