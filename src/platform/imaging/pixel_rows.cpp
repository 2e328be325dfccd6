/*
 * Converts pixel rows between the bitmap formats and a common four-byte layout of blue, green, red
 * and an extra byte. WriteRowBGRA packs a span of columns into a stored row and sends indexed
 * formats through a TColorMatcher. ReadRowBGRA unpacks a whole row and looks indexed pixels up in
 * a 256-entry table built by PaddedColorTable. Formats without a fixed layout raise
 * EInvalidGraphic in both directions.
 */
#include "platform/imaging/pixel_rows.h"

#include <algorithm>
#include <cstring>

#include "platform/imaging/graphic_errors.h"

void WriteRowBGRA(TPixelFormat Format, const uint8_t* Source, int From, int To,
                  TColorMatcher* Matcher, uint8_t* Row) {
    const uint8_t* s = Source;
    switch (Format) {
    case pf1bit:
        // Column x is bit 7 - x mod 8 of byte x / 8, so the leftmost pixel takes the high bit.
        // Only the lowest bit of the matched index is kept, and the other bits of the byte stay as
        // they were.
        for (int x = From; x < To; ++x, s += 4) {
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            if (Matcher->Match(s[2], s[1], s[0]) & 1)
                Row[x >> 3] |= bit;
            else
                Row[x >> 3] &= static_cast<uint8_t>(~bit);
        }
        break;
    case pf4bit:
        for (int x = From; x < To; ++x, s += 4) {
            const uint8_t index = Matcher->Match(s[2], s[1], s[0]) & 0x0F;
            uint8_t& b = Row[x >> 1];
            // Even columns take the high nibble and odd ones the low nibble, each keeping the
            // other half of the byte.
            b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | index)
                        : static_cast<uint8_t>((b & 0x0F) | (index << 4));
        }
        break;
    case pf8bit:
        for (int x = From; x < To; ++x, s += 4)
            Row[x] = Matcher->Match(s[2], s[1], s[0]);
        break;
    case pf15bit:
    case pf16bit: {
        const bool six = Format == pf16bit;
        for (int x = From; x < To; ++x, s += 4) {
            // Each channel keeps its top bits, stored little-endian. At 16 bits, red 255, green
            // 128 and blue 64 give 31, 32 and 8, which is the value 0xFC08, written as byte 0x08
            // then 0xFC.
            const unsigned v = six ? ((s[2] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[0] >> 3)
                                   : ((s[2] >> 3) << 10) | ((s[1] >> 3) << 5) | (s[0] >> 3);
            Row[2 * x] = static_cast<uint8_t>(v);
            Row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
        break;
    }
    case pf24bit:
        for (int x = From; x < To; ++x, s += 4) {
            uint8_t* d = Row + 3 * x;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
        break;
    case pf32bit:
        // The check keeps an empty or reversed span from turning into a huge byte count.
        if (To > From) std::memcpy(Row + 4 * From, Source, static_cast<size_t>(To - From) * 4);
        break;
    default:
        throw EInvalidGraphic("Invalid pixel format");
    }
}

std::vector<TRGBQuad> PaddedColorTable(const std::vector<TRGBQuad>& Table) {
    // Extra entries are value-initialised to zero, which is black, and entries past 256 are
    // dropped, so any byte read from an indexed row has an entry.
    std::vector<TRGBQuad> padded(256);
    std::copy_n(Table.begin(), std::min<size_t>(Table.size(), 256), padded.begin());
    return padded;
}

namespace {

// Widening copies the top bits into the low gap: 5-bit 31 becomes 255 and 16 becomes 132, while
// 6-bit 63 becomes 255.
inline uint8_t Expand5(unsigned v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
inline uint8_t Expand6(unsigned v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

inline void PutQuad(uint8_t* out, const TRGBQuad& q) {
    out[0] = q.rgbBlue;
    out[1] = q.rgbGreen;
    out[2] = q.rgbRed;
    out[3] = 0;
}

} // namespace

void ReadRowBGRA(TPixelFormat Format, const uint8_t* Row, int Count, const TRGBQuad* Table,
                 uint8_t* Out) {
    switch (Format) {
    case pf1bit:
        for (int x = 0; x < Count; ++x, Out += 4)
            PutQuad(Out, Table[(Row[x >> 3] >> (7 - (x & 7))) & 1]);
        break;
    case pf4bit:
        for (int x = 0; x < Count; ++x, Out += 4)
            PutQuad(Out, Table[(x & 1) ? (Row[x >> 1] & 0x0F) : (Row[x >> 1] >> 4)]);
        break;
    case pf8bit:
        for (int x = 0; x < Count; ++x, Out += 4)
            PutQuad(Out, Table[Row[x]]);
        break;
    case pf15bit:
        for (int x = 0; x < Count; ++x, Row += 2, Out += 4) {
            const unsigned v = Row[0] | (Row[1] << 8);
            Out[0] = Expand5(v & 31);
            Out[1] = Expand5((v >> 5) & 31);
            Out[2] = Expand5((v >> 10) & 31);
            Out[3] = 0;
        }
        break;
    case pf16bit:
        for (int x = 0; x < Count; ++x, Row += 2, Out += 4) {
            const unsigned v = Row[0] | (Row[1] << 8);
            Out[0] = Expand5(v & 31);
            Out[1] = Expand6((v >> 5) & 63);
            Out[2] = Expand5((v >> 11) & 31);
            Out[3] = 0;
        }
        break;
    case pf24bit:
        for (int x = 0; x < Count; ++x, Row += 3, Out += 4) {
            Out[0] = Row[0];
            Out[1] = Row[1];
            Out[2] = Row[2];
            Out[3] = 0;
        }
        break;
    case pf32bit:
        std::memcpy(Out, Row, static_cast<size_t>(Count) * 4);
        break;
    default:
        throw EInvalidGraphic("Invalid pixel format");
    }
}
