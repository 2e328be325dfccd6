#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_fixtures.h"

// Little-endian fields appended one after the other.
class TBytes {
  public:
    TBytes& U8(uint32_t Value);
    TBytes& U16(uint32_t Value);
    TBytes& U32(uint32_t Value);
    TBytes& I16(int Value) { return U16(static_cast<uint16_t>(Value)); }
    TBytes& I32(int Value) { return U32(static_cast<uint32_t>(Value)); }
    TBytes& F32(float Value);
    TBytes& Raw(const std::vector<uint8_t>& Bytes);
    // Text bytes as they stand, padded with NULs to Size when Size is larger.
    TBytes& Text(const std::string& Text, size_t Size = 0);
    // UTF-16LE units of ASCII text, padded with NULs to Size units.
    TBytes& Wide(const std::string& Text, size_t Size = 0);
    TBytes& PadTo4();

    const std::vector<uint8_t>& Data() const { return data_; }
    size_t Size() const { return data_.size(); }

  private:
    std::vector<uint8_t> data_;
};

// A WMF made record by record; parameters in the file's order (most records store y
// before x, and rectangles bottom, right, top, left).
class TWmfBuilder {
  public:
    TWmfBuilder& Add(uint16_t Function, const std::vector<int>& Words);
    TWmfBuilder& Add(uint16_t Function, const TBytes& Params);
    // A record whose size field says Words but whose bytes are Params (damaged files).
    TWmfBuilder& AddSized(uint16_t Function, uint32_t Words, const TBytes& Params);

    TWmfBuilder& Window(int X, int Y, int Width, int Height);
    TWmfBuilder& Pen(int Style, int Width, uint32_t Color);
    TWmfBuilder& Brush(int Style, uint32_t Color, int Hatch = 0);
    TWmfBuilder& Select(int Index);
    TWmfBuilder& Delete(int Index);
    TWmfBuilder& Rectangle(int Left, int Top, int Right, int Bottom);

    std::vector<uint8_t> Placeable(int Left, int Top, int Right, int Bottom, int UnitsPerInch,
                                   bool EndRecord = true) const;
    std::vector<uint8_t> Plain(bool EndRecord = true) const;

  private:
    std::vector<uint8_t> records_;
};

// An EMF made record by record, on a reference device of 96 pixels an inch, whose frame is
// Width x Height pixels.
class TEmfBuilder {
  public:
    TEmfBuilder(int Width, int Height) : width_(Width), height_(Height) {}

    // A record of 32-bit values.
    TEmfBuilder& Add(uint32_t Type, const std::vector<int>& Values);
    TEmfBuilder& Add(uint32_t Type, const TBytes& Params);
    TEmfBuilder& AddSized(uint32_t Type, uint32_t Size, const TBytes& Params);

    TEmfBuilder& Pen(int Index, int Style, int Width, uint32_t Color);
    TEmfBuilder& Brush(int Index, int Style, uint32_t Color, int Hatch = 0);
    TEmfBuilder& Select(uint32_t Index);
    TEmfBuilder& Rectangle(int Left, int Top, int Right, int Bottom);

    std::vector<uint8_t> Bytes(bool EndRecord = true) const;

  private:
    int width_, height_;
    std::vector<uint8_t> records_;
};

// Plays a metafile held in memory onto a white 24-bit bitmap of Width x Height (its own
// size when 0) and reads the result back.
TRGBPicture PlayMetafile(const std::vector<uint8_t>& Data, int Width = 0, int Height = 0);
// The colour of one pixel as 0xRRGGBB.
uint32_t PixelAt(const TRGBPicture& Picture, int X, int Y);
// Pixels of a rectangle (right and bottom exclusive) whose colour is Color.
int CountColor(const TRGBPicture& Picture, uint32_t Color, int Left = 0, int Top = 0,
               int Right = -1, int Bottom = -1);
// A bitmap info header (40 bytes) with its colour table and rows, as records embed it.
TBytes PackedDIB(int Width, int Height, int BitCount, const std::vector<uint32_t>& Colors,
                 const std::vector<uint8_t>& Rows);
