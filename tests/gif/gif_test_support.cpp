/*
 * Shared helpers for the GIF tests. One group pulls the bytes out of a memory stream and splits
 * them into GIF sub-blocks. A separate LZW decoder records every code and code width it reads, so
 * a test can check the encoder's choices and not just the pixels that come out. The library's
 * encoder is run on one frame, and deterministic pixel generators, the interlaced row order and a
 * one-frame document builder give the tests their inputs.
 */
#include "gif_test_support.h"

#include "gif/lzw/lzw_encoder.h"

namespace giftest {

// Copies exactly GetSize() bytes from the start of the stream's memory, whatever the current
// position is.
Bytes StreamBytes(TMemoryStream& Stream) {
    const uint8_t* data = Stream.Memory();
    return Bytes(data, data + Stream.GetSize());
}

// Each length byte is followed by that many payload bytes, and a zero length ends the run. For
// example, 02 AA BB 01 CC 00 gives Sizes {2,1}, Payload AA BB CC, Terminated true and End = Offset
// + 6. If the data ends first, Terminated stays false and End is Data.size().
SubBlocks ReadSubBlocks(const Bytes& Data, size_t Offset) {
    SubBlocks blocks;
    size_t at = Offset;
    while (at < Data.size()) {
        const int size = Data[at++];
        if (size == 0) {
            blocks.Terminated = true;
            break;
        }
        blocks.Sizes.push_back(size);
        for (int i = 0; i < size && at < Data.size(); ++i)
            blocks.Payload.push_back(Data[at++]);
    }
    blocks.End = at;
    return blocks;
}

// Codes are read least significant bit first, and their width grows as the string table fills.
// Every code and its width are appended to Codes and Widths, including clear and end, before the
// code is interpreted.
DecodedCodes DecodeLZW(int MinCodeSize, const Bytes& Payload) {
    DecodedCodes out;
    // With MinCodeSize 2, clear is 4, end is 5, and the first codes are 3 bits wide.
    const int clear = 1 << MinCodeSize;
    const int end = clear + 1;
    std::vector<Bytes> table;
    auto reset = [&] {
        table.assign(static_cast<size_t>(clear + 2), Bytes());
        for (int i = 0; i < clear; ++i)
            table[static_cast<size_t>(i)] = Bytes{static_cast<uint8_t>(i)};
    };
    reset();
    int width = MinCodeSize + 1;
    int previous = -1;
    size_t bitPos = 0;
    const size_t totalBits = Payload.size() * 8;
    // Stops when fewer than width bits remain, so the padding bits at the end of the last byte are
    // never read as a code.
    while (bitPos + static_cast<size_t>(width) <= totalBits) {
        int code = 0;
        for (int b = 0; b < width; ++b, ++bitPos)
            code |= ((Payload[bitPos / 8] >> (bitPos % 8)) & 1) << b;
        out.Codes.push_back(code);
        out.Widths.push_back(width);
        if (code == clear) {
            reset();
            width = MinCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end) {
            out.SawEnd = true;
            break;
        }
        Bytes entry;
        if (code < static_cast<int>(table.size()) && code != end && code != clear) {
            entry = table[static_cast<size_t>(code)];
        } else if (previous >= 0 && code == static_cast<int>(table.size())) {
            entry = table[static_cast<size_t>(previous)];
            entry.push_back(entry.front());
        } else {
            break; // a code no reader could follow
        }
        out.Pixels.insert(out.Pixels.end(), entry.begin(), entry.end());
        // The first code after a clear adds no entry, and the table stops growing at 4096 entries.
        if (previous >= 0 && table.size() < 4096) {
            Bytes added = table[static_cast<size_t>(previous)];
            added.push_back(entry.front());
            table.push_back(added);
            // The width grows once the table reaches 2^width entries. For example, at width 3 the
            // eighth entry moves the width to 4. The width never goes past 12.
            if (table.size() == (size_t{1} << width) && width < 12) ++width;
        }
        previous = code;
    }
    return out;
}

// An empty Pixels is passed as nullptr. The encoder takes Height before Width, unlike this
// function's own parameter order.
Bytes EncodeFrame(int Bits, int IndexLimit, const Bytes& Pixels, int Width, int Height,
                  bool Interlaced) {
    TMemoryStream stream;
    TLZWEncoder encoder;
    encoder.EncodeFrame(stream, Bits, IndexLimit, Pixels.empty() ? nullptr : Pixels.data(),
                        Interlaced, Height, Width);
    return StreamBytes(stream);
}

// Deterministic: the same seed and sizes always give the same bytes, each in [0, Colors).
// Row-major, Width * Height bytes.
Bytes Noise(int Width, int Height, int Colors, uint32_t Seed) {
    Bytes pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    uint32_t state = Seed * 2654435761u + 1;
    for (auto& p : pixels) {
        // Shift-and-xor steps advance the 32-bit state once per pixel.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        p = static_cast<uint8_t>(state % static_cast<uint32_t>(Colors));
    }
    return pixels;
}

// Pixel (x, y) gets (x + y) * Colors / (Width + Height), computed in long. For example, with 64x48
// and 16 colours, (0,0) gives 0 and (63,47) gives 110 * 16 / 112 = 15.
Bytes Gradient(int Width, int Height, int Colors) {
    Bytes pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(static_cast<long>(x + y) * Colors / (Width + Height));
    return pixels;
}

// Four passes, each taking rows at a start and a step. Height 11 gives 0, 8, then 4, then 2, 6,
// 10, then 1, 3, 5, 7, 9.
std::vector<int> InterlacedRowOrder(int Height) {
    std::vector<int> rows;
    const int start[4] = {0, 4, 2, 1};
    const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int row = start[pass]; row < Height; row += step[pass])
            rows.push_back(row);
    return rows;
}

// The global table runs from (0,0,255) to (255,255,0) in Colors evenly spaced steps. The frame
// covers the whole Width x Height at (0,0).
std::unique_ptr<TGIFImage> SingleFrameDocument(int Width, int Height, int Colors,
                                               const Bytes& Pixels) {
    auto image = std::make_unique<TGIFImage>();
    for (int i = 0; i < Colors; ++i) {
        // For example, Colors 3 gives levels 0, 127 and 255. Colors 1 gives the single entry
        // (0,0,255) and avoids dividing by zero.
        const auto level = static_cast<uint8_t>(Colors > 1 ? i * 255 / (Colors - 1) : 0);
        image->GetColorMap()->Add(RGBColor(level, level, static_cast<uint8_t>(255 - level)));
    }
    auto frame = std::make_unique<TGIFSubImage>(image.get());
    frame->DoSetBounds(0, 0, static_cast<uint16_t>(Width), static_cast<uint16_t>(Height));
    // An empty Pixels leaves IndexData as the new frame set it.
    if (!Pixels.empty()) frame->IndexData = Pixels;
    image->Add(std::move(frame));
    return image;
}

} // namespace giftest
