#pragma once

// Small GIF files put together byte by byte, for the reader's and decoder's tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace giftest {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> Parts);
Bytes Text(const std::string& Characters);

// Codes packed least significant bit first, each at its own width; the last byte is
// padded with zero bits.
Bytes PackCodes(const std::vector<int>& Codes, const std::vector<int>& Widths);
// Payload cut into data sub-blocks of at most BlockSize bytes, then the zero-length one.
Bytes InSubBlocks(const Bytes& Payload, int BlockSize = 255);

// Codes with the widths a reader takes them at: the width grows once the next free code
// reaches the next power of two, up to 12 bits; a clear code starts over.
class CodeStream {
  public:
    explicit CodeStream(int MinCodeSize);

    CodeStream& Code(int Value);
    CodeStream& Codes(std::initializer_list<int> Values);
    int Clear() const { return 1 << minCodeSize; }
    int End() const { return Clear() + 1; }
    int Width() const { return width; }
    // The packed codes in sub-blocks of at most BlockSize bytes, with the terminator.
    Bytes Data(int BlockSize = 255) const;

  private:
    void Restart();

    int minCodeSize;
    int width = 0, limit = 0, nextFree = 0;
    bool first = true;
    std::vector<int> codes, widths;
};

// "GIF89a" (or Signature), the logical screen descriptor and, when Colors > 0, a global
// table of Colors entries (a power of two) coloured by TableColor.
Bytes Header(int Width, int Height, int Colors, const std::string& Signature = "GIF89a",
             uint8_t Background = 0);
// Entry i of the tables the builder writes: distinct, easy to tell apart.
uint8_t TableRed(int Index);
uint8_t TableGreen(int Index);
uint8_t TableBlue(int Index);
Bytes ColorTable(int Colors);

struct TImageBlock {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    Bytes Pixels;        // Height rows of Width indices
    int LocalColors = 0; // a local table of this many entries (a power of two), or none
    bool Interlaced = false;
    int Bits = 8; // colour depth the data is encoded for
};
// The image descriptor, the local table and the LZW data of the tool's encoder.
Bytes Image(const TImageBlock& Block);
// The image descriptor and local table only, for data put together by hand.
Bytes ImageDescriptor(int Left, int Top, int Width, int Height, uint8_t Packed = 0);

Bytes GraphicControl(uint8_t Packed, uint16_t Delay, uint8_t Transparent);
Bytes Comment(const std::vector<std::string>& Lines);
// An application extension: block size byte, the identifier bytes as given, sub-blocks.
Bytes Application(uint8_t BlockSize, const std::string& Identifier,
                  const std::vector<Bytes>& Blocks);
Bytes Loop(uint16_t Count);
Bytes Trailer();

} // namespace giftest
