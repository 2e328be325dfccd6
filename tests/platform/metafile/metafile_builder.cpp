/*
 * Test helpers that write WMF and EMF files byte by byte and play them back. TBytes appends
 * little-endian fields, and each builder Add turns its parameters into one complete record
 * appended to records_. Only Plain, Placeable or Bytes put a header in front, with size fields
 * computed from the records held at that moment. PlayMetafile loads such bytes through a memory
 * stream, draws them onto a 24-bit bitmap and returns its pixels. PixelAt and CountColor read
 * those pixels as 0xRRGGBB.
 */
#include "platform/metafile/metafile_builder.h"

#include <cstring>

#include "platform/classes/stream.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"

TBytes& TBytes::U8(uint32_t Value) {
    data_.push_back(static_cast<uint8_t>(Value));
    return *this;
}

TBytes& TBytes::U16(uint32_t Value) {
    // Fields are written low byte first, because U8 keeps only the lowest byte of its argument:
    // U16(0x1234) appends 0x34, then 0x12.
    return U8(Value).U8(Value >> 8);
}

TBytes& TBytes::U32(uint32_t Value) {
    return U16(Value).U16(Value >> 16);
}

TBytes& TBytes::F32(float Value) {
    uint32_t bits;
    // The float's bit pattern is copied unchanged and written as a 32-bit integer.
    std::memcpy(&bits, &Value, 4);
    return U32(bits);
}

TBytes& TBytes::Raw(const std::vector<uint8_t>& Bytes) {
    data_.insert(data_.end(), Bytes.begin(), Bytes.end());
    return *this;
}

TBytes& TBytes::Text(const std::string& Text, size_t Size) {
    for (char c : Text)
        U8(static_cast<uint8_t>(c));
    // Text longer than Size is written whole, not cut.
    for (size_t i = Text.size(); i < Size; ++i)
        U8(0);
    return *this;
}

TBytes& TBytes::Wide(const std::string& Text, size_t Size) {
    // Each char becomes one 16-bit unit with a zero high byte.
    for (char c : Text)
        U16(static_cast<uint8_t>(c));
    for (size_t i = Text.size(); i < Size; ++i)
        U16(0);
    return *this;
}

TBytes& TBytes::PadTo4() {
    while (data_.size() % 4 != 0)
        U8(0);
    return *this;
}

TWmfBuilder& TWmfBuilder::Add(uint16_t Function, const std::vector<int>& Words) {
    TBytes params;
    for (int w : Words)
        params.I16(w);
    return Add(Function, params);
}

TWmfBuilder& TWmfBuilder::Add(uint16_t Function, const TBytes& Params) {
    TBytes padded = Params;
    // WMF records are measured in 16-bit words, so an odd byte count gets one pad byte. The 3
    // extra words are the 4-byte size and the 2-byte function. Rectangle's four words therefore
    // make a record of 7 words, which is 14 bytes.
    if (padded.Size() % 2) padded.U8(0);
    return AddSized(Function, static_cast<uint32_t>(3 + padded.Size() / 2), padded);
}

TWmfBuilder& TWmfBuilder::AddSized(uint16_t Function, uint32_t Words, const TBytes& Params) {
    TBytes record;
    record.U32(Words).U16(Function).Raw(Params.Data());
    records_.insert(records_.end(), record.Data().begin(), record.Data().end());
    return *this;
}

TWmfBuilder& TWmfBuilder::Window(int X, int Y, int Width, int Height) {
    return Add(0x020B, {Y, X}).Add(0x020C, {Height, Width});
}

TWmfBuilder& TWmfBuilder::Pen(int Style, int Width, uint32_t Color) {
    return Add(0x02FA, TBytes().U16(Style).I16(Width).I16(0).U32(Color));
}

TWmfBuilder& TWmfBuilder::Brush(int Style, uint32_t Color, int Hatch) {
    return Add(0x02FC, TBytes().U16(Style).U32(Color).U16(Hatch));
}

TWmfBuilder& TWmfBuilder::Select(int Index) {
    return Add(0x012D, {Index});
}

TWmfBuilder& TWmfBuilder::Delete(int Index) {
    return Add(0x01F0, {Index});
}

TWmfBuilder& TWmfBuilder::Rectangle(int Left, int Top, int Right, int Bottom) {
    return Add(0x041B, {Bottom, Right, Top, Left});
}

std::vector<uint8_t> TWmfBuilder::Plain(bool EndRecord) const {
    std::vector<uint8_t> records = records_;
    if (EndRecord) {
        // The end record has a size of 3 words and function 0.
        const uint8_t eof[6] = {3, 0, 0, 0, 0, 0};
        records.insert(records.end(), eof, eof + 6);
    }
    TBytes file;
    // The header written here is 18 bytes, or 9 words, which is why the file size in words adds 18
    // to the record bytes. One Rectangle plus the end record gives (18 + 14 + 6) / 2 = 19.
    file.U16(1)
        .U16(9)
        .U16(0x0300)
        .U32(static_cast<uint32_t>((18 + records.size()) / 2))
        .U16(16)
        .U32(0)
        .U16(0);
    file.Raw(records);
    return file.Data();
}

std::vector<uint8_t> TWmfBuilder::Placeable(int Left, int Top, int Right, int Bottom,
                                            int UnitsPerInch, bool EndRecord) const {
    TBytes file;
    // A 22-byte prefix carrying the bounding rectangle and the units per inch, followed by the
    // whole plain file.
    file.U32(0x9AC6CDD7)
        .U16(0)
        .I16(Left)
        .I16(Top)
        .I16(Right)
        .I16(Bottom)
        .U16(UnitsPerInch)
        .U32(0)
        .U16(0);
    file.Raw(Plain(EndRecord));
    return file.Data();
}

TEmfBuilder& TEmfBuilder::Add(uint32_t Type, const std::vector<int>& Values) {
    TBytes params;
    for (int v : Values)
        params.I32(v);
    return Add(Type, params);
}

TEmfBuilder& TEmfBuilder::Add(uint32_t Type, const TBytes& Params) {
    TBytes padded = Params;
    // EMF records stay 4-byte aligned. The size field counts the 8 bytes of type and size, so
    // Rectangle's four ints make a size of 24.
    padded.PadTo4();
    return AddSized(Type, static_cast<uint32_t>(8 + padded.Size()), padded);
}

TEmfBuilder& TEmfBuilder::AddSized(uint32_t Type, uint32_t Size, const TBytes& Params) {
    TBytes record;
    record.U32(Type).U32(Size).Raw(Params.Data());
    records_.insert(records_.end(), record.Data().begin(), record.Data().end());
    return *this;
}

TEmfBuilder& TEmfBuilder::Pen(int Index, int Style, int Width, uint32_t Color) {
    return Add(38, {Index, Style, Width, 0, static_cast<int>(Color)});
}

TEmfBuilder& TEmfBuilder::Brush(int Index, int Style, uint32_t Color, int Hatch) {
    return Add(39, {Index, Style, static_cast<int>(Color), Hatch});
}

TEmfBuilder& TEmfBuilder::Select(uint32_t Index) {
    return Add(37, {static_cast<int>(Index)});
}

TEmfBuilder& TEmfBuilder::Rectangle(int Left, int Top, int Right, int Bottom) {
    return Add(43, {Left, Top, Right, Bottom});
}

std::vector<uint8_t> TEmfBuilder::Bytes(bool EndRecord) const {
    // 96 dpi: 960 pixels in 254 mm.
    const int frameRight = static_cast<int>(width_ * 2540.0 / 96 + 0.5);
    const int frameBottom = static_cast<int>(height_ * 2540.0 / 96 + 0.5);
    std::vector<uint8_t> records = records_;
    if (EndRecord) {
        TBytes eof;
        // Five 32-bit values, 20 bytes, matching the record's own size field.
        eof.U32(14).U32(20).U32(0).U32(16).U32(20);
        records.insert(records.end(), eof.Data().begin(), eof.Data().end());
    }
    TBytes header;
    // 88 is the header's own byte count, which the fields below add up to. The total size field
    // adds the record bytes to it.
    header.U32(1).U32(88);
    // The bounds are inclusive, so the last pixel is width_ - 1.
    header.I32(0).I32(0).I32(width_ - 1).I32(height_ - 1);
    header.I32(0).I32(0).I32(frameRight).I32(frameBottom);
    header.U32(0x464D4520)
        .U32(0x10000)
        .U32(static_cast<uint32_t>(88 + records.size()))
        .U32(0)
        .U16(16)
        .U16(0)
        .U32(0)
        .U32(0)
        .U32(0);
    header.I32(960).I32(960).I32(254).I32(254);
    header.Raw(records);
    return header.Data();
}

TRGBPicture PlayMetafile(const std::vector<uint8_t>& Data, int Width, int Height) {
    TMemoryStream stream;
    stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    // WriteBuffer leaves the position at the end, and loading reads from the current position.
    stream.SetPosition(0);
    TMetafile metafile;
    metafile.LoadFromStream(stream);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    const int width = Width > 0 ? Width : metafile.Width();
    const int height = Height > 0 ? Height : metafile.Height();
    bitmap.SetSize(width, height);
    bitmap.Canvas().StretchDraw(Rect(0, 0, width, height), &metafile);
    return ToRGB(bitmap.DIB());
}

uint32_t PixelAt(const TRGBPicture& Picture, int X, int Y) {
    // Rows are packed three bytes per pixel with no padding, red first.
    const uint8_t* p = Picture.RGB.data() + 3 * (static_cast<size_t>(Y) * Picture.Width + X);
    return (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
}

int CountColor(const TRGBPicture& Picture, uint32_t Color, int Left, int Top, int Right,
               int Bottom) {
    // A negative Right or Bottom, the default, stands for the picture's right or bottom edge.
    if (Right < 0) Right = Picture.Width;
    if (Bottom < 0) Bottom = Picture.Height;
    int count = 0;
    for (int y = Top; y < Bottom; ++y)
        for (int x = Left; x < Right; ++x)
            count += PixelAt(Picture, x, y) == Color;
    return count;
}

TBytes PackedDIB(int Width, int Height, int BitCount, const std::vector<uint32_t>& Colors,
                 const std::vector<uint8_t>& Rows) {
    TBytes dib;
    // A 40-byte info header with one plane, no compression, zero image size and resolution, and a
    // colour count taken from Colors. Rows are appended as given, so the caller supplies any row
    // padding.
    dib.U32(40)
        .I32(Width)
        .I32(Height)
        .U16(1)
        .U16(BitCount)
        .U32(0)
        .U32(0)
        .I32(0)
        .I32(0)
        .U32(static_cast<uint32_t>(Colors.size()))
        .U32(0);
    for (uint32_t c : Colors)
        dib.U32(c);
    dib.Raw(Rows);
    return dib;
}
