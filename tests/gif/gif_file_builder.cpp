/*
 * Builds GIF byte sequences piece by piece for tests: a header with logical screen and global
 * table, image descriptors with an optional local table and encoded pixels, extensions, and the
 * trailer, joined in order by Cat. CodeStream records hand-chosen LZW codes with the width a
 * reader takes each at. Its Data packs them least significant bit first with PackCodes and splits
 * them into sub-blocks with InSubBlocks. Table colours come from TableRed, TableGreen and
 * TableBlue, so tests can predict any entry. Multi-byte fields are written little-endian through
 * PutWord.
 */
#include "gif_file_builder.h"

#include <algorithm>

#include "gif_test_support.h"

namespace giftest {

Bytes Cat(std::initializer_list<Bytes> Parts) {
    Bytes all;
    for (const Bytes& part : Parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Text(const std::string& Characters) {
    return Bytes(Characters.begin(), Characters.end());
}

Bytes PackCodes(const std::vector<int>& Codes, const std::vector<int>& Widths) {
    Bytes out;
    uint32_t buffer = 0;
    int count = 0;
    for (size_t i = 0; i < Codes.size(); ++i) {
        // Each code is shifted above the bits still pending, so it must fit its width or it spills
        // into the next code. Widths must be at least as long as Codes. The buffer never holds
        // more than 7 + 12 bits. For example, 4 at width 3 and then 1 at width 3 give 4 | 1 << 3 =
        // 12 in six bits, flushed as the single byte 0x0C.
        buffer |= static_cast<uint32_t>(Codes[i]) << count;
        count += Widths[i];
        while (count >= 8) {
            out.push_back(static_cast<uint8_t>(buffer));
            buffer >>= 8;
            count -= 8;
        }
    }
    if (count > 0) out.push_back(static_cast<uint8_t>(buffer));
    return out;
}

Bytes InSubBlocks(const Bytes& Payload, int BlockSize) {
    Bytes out;
    // BlockSize must lie in 1..255: the length is stored in one byte, and a step of zero would
    // never advance. An empty payload yields only the terminating zero; 300 bytes at 255 give
    // blocks of 255 and 45.
    for (size_t at = 0; at < Payload.size(); at += static_cast<size_t>(BlockSize)) {
        const size_t size = std::min(Payload.size() - at, static_cast<size_t>(BlockSize));
        out.push_back(static_cast<uint8_t>(size));
        out.insert(out.end(), Payload.begin() + static_cast<long>(at),
                   Payload.begin() + static_cast<long>(at + size));
    }
    out.push_back(0);
    return out;
}

CodeStream::CodeStream(int MinCodeSize) : minCodeSize(MinCodeSize) {
    Restart();
}

void CodeStream::Restart() {
    // For MinCodeSize 2, clear is 4 and end is 5. Codes start 3 bits wide, the first free code is
    // 6, and the width grows once it reaches the limit of 8.
    width = minCodeSize + 1;
    limit = 2 << minCodeSize;
    nextFree = Clear() + 2;
    first = true;
}

CodeStream& CodeStream::Code(int Value) {
    // The width is recorded before the table grows, because a reader takes this code at the width
    // in force before the entry it creates.
    codes.push_back(Value);
    widths.push_back(width);
    if (Value == Clear()) {
        Restart();
    } else if (Value != End()) {
        // The first code after a start or a clear adds no entry, so it does not count toward a
        // width change.
        if (first) {
            first = false;
        } else if (nextFree < 4096) {
            ++nextFree;
            // Continuing the example, after two more codes the next free code reaches 8, so the
            // limit doubles to 16 and the width becomes 4. Once 4096 entries are reached the width
            // stays at 12.
            if (nextFree >= limit && limit < 4096) {
                limit *= 2;
                ++width;
            }
        }
    }
    return *this;
}

CodeStream& CodeStream::Codes(std::initializer_list<int> Values) {
    for (int value : Values)
        Code(value);
    return *this;
}

Bytes CodeStream::Data(int BlockSize) const {
    return InSubBlocks(PackCodes(codes, widths), BlockSize);
}

namespace {

int TableBits(int Colors) {
    // Smallest bit count, at least 1, whose power of two holds Colors: 1 and 2 give 1, 3 gives 2,
    // and 5 gives 3.
    int bits = 1;
    while ((1 << bits) < Colors)
        ++bits;
    return bits;
}

void PutWord(Bytes& Out, int Value) {
    Out.push_back(static_cast<uint8_t>(Value));
    Out.push_back(static_cast<uint8_t>(Value >> 8));
}

} // namespace

uint8_t TableRed(int Index) {
    // Values wrap in uint8_t; for example, index 7 gives 270, written as 14.
    return static_cast<uint8_t>(Index * 37 + 11);
}
uint8_t TableGreen(int Index) {
    return static_cast<uint8_t>(255 - Index * 3);
}
uint8_t TableBlue(int Index) {
    return static_cast<uint8_t>(Index * 5 + 100);
}

Bytes ColorTable(int Colors) {
    Bytes out;
    for (int i = 0; i < Colors; ++i) {
        out.push_back(TableRed(i));
        out.push_back(TableGreen(i));
        out.push_back(TableBlue(i));
    }
    return out;
}

Bytes Header(int Width, int Height, int Colors, const std::string& Signature, uint8_t Background) {
    Bytes out(Signature.begin(), Signature.end());
    PutWord(out, Width);
    PutWord(out, Height);
    // 0x80 flags a global table and 0x70 sets the colour resolution bits to 7. The low bits hold
    // TableBits - 1, so 4 colours give 0xF1. Without colours no table follows and the size bits
    // are zero. The background index and a zero aspect byte come next.
    out.push_back(Colors > 0 ? static_cast<uint8_t>(0x80 | 0x70 | (TableBits(Colors) - 1)) : 0x70);
    out.push_back(Background);
    out.push_back(0);
    if (Colors > 0) {
        const Bytes table = ColorTable(Colors);
        out.insert(out.end(), table.begin(), table.end());
    }
    return out;
}

Bytes ImageDescriptor(int Left, int Top, int Width, int Height, uint8_t Packed) {
    Bytes out{0x2C};
    PutWord(out, Left);
    PutWord(out, Top);
    PutWord(out, Width);
    PutWord(out, Height);
    out.push_back(Packed);
    return out;
}

Bytes Image(const TImageBlock& Block) {
    // 0x40 marks interlaced rows, and 0x80 a local table whose size bits follow the header's rule.
    uint8_t packed = Block.Interlaced ? 0x40 : 0;
    if (Block.LocalColors > 0)
        packed |= static_cast<uint8_t>(0x80 | (TableBits(Block.LocalColors) - 1));
    Bytes out = ImageDescriptor(Block.Left, Block.Top, Block.Width, Block.Height, packed);
    if (Block.LocalColors > 0) {
        const Bytes table = ColorTable(Block.LocalColors);
        out.insert(out.end(), table.begin(), table.end());
    }
    // The pixel data is encoded for 1 << Bits colours, whatever the table sizes are.
    const Bytes data = EncodeFrame(Block.Bits, 1 << Block.Bits, Block.Pixels, Block.Width, Block.Height,
                                   Block.Interlaced);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes GraphicControl(uint8_t Packed, uint16_t Delay, uint8_t Transparent) {
    // 0x21 0xF9 opens the graphic control extension with its 4-byte block. The delay is
    // little-endian, and a zero byte ends the extension.
    Bytes out{0x21, 0xF9, 4, Packed};
    PutWord(out, Delay);
    out.push_back(Transparent);
    out.push_back(0);
    return out;
}

Bytes Comment(const std::vector<std::string>& Lines) {
    Bytes out{0x21, 0xFE};
    for (const std::string& line : Lines) {
        // Each line becomes one sub-block led by its length, so a line must stay within 255
        // characters. An empty line writes a zero length, which ends the extension there.
        out.push_back(static_cast<uint8_t>(line.size()));
        out.insert(out.end(), line.begin(), line.end());
    }
    out.push_back(0);
    return out;
}

Bytes Application(uint8_t BlockSize, const std::string& Identifier,
                  const std::vector<Bytes>& Blocks) {
    // BlockSize is written as given, whatever the identifier's length.
    Bytes out{0x21, 0xFF, BlockSize};
    out.insert(out.end(), Identifier.begin(), Identifier.end());
    for (const Bytes& block : Blocks) {
        out.push_back(static_cast<uint8_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    out.push_back(0);
    return out;
}

Bytes Loop(uint16_t Count) {
    // One sub-block: id byte 1, then the count as a little-endian word.
    return Application(11, "NETSCAPE2.0",
                       {Bytes{1, static_cast<uint8_t>(Count), static_cast<uint8_t>(Count >> 8)}});
}

Bytes Trailer() {
    return Bytes{0x3B};
}

} // namespace giftest
