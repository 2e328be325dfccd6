#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imaging/byte_reader.h"

// Record functions of a Windows metafile.
enum : uint16_t {
    META_EOF = 0x0000,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_RESIZEPALETTE = 0x0139,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_SETLAYOUT = 0x0149,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETTEXTJUSTIFICATION = 0x020A,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SETMAPPERFLAGS = 0x0231,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_FLOODFILL = 0x0419,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_ANIMATEPALETTE = 0x0436,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_EXTFLOODFILL = 0x0548,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_ESCAPE = 0x0626,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
    META_SAVEDC = 0x001E,
};

// Size of the placeable header that may precede the 18-byte metafile header.
constexpr size_t WmfPlaceableSize = 22;
constexpr size_t WmfHeaderSize = 18;

// One record: its function and its parameters (the bytes after the 6-byte record head).
// Parameters are 16-bit words, most of them signed; U16/I16/U32 take a word index.
struct TWmfRecord {
    uint16_t Function = 0;
    size_t Index = 0;      // 0 for the first record after the header
    size_t Offset = 0;     // of the record in the file
    size_t ParamBytes = 0; // bytes of parameters
    const uint8_t* Params = nullptr;

    size_t Words() const { return ParamBytes / 2; }
    bool HasWords(size_t Count) const { return Count <= Words(); }
    // Raises EInvalidGraphic for a word past the record's end.
    uint16_t U16(size_t Word) const;
    int16_t I16(size_t Word) const { return static_cast<int16_t>(U16(Word)); }
    uint32_t U32(size_t Word) const {
        return U16(Word) | (static_cast<uint32_t>(U16(Word + 1)) << 16);
    }
};

// Walks the records of a WMF held in memory, starting at Offset. Each record's size is
// checked against the data; a record that runs past the end, or is smaller than its own
// head, raises EInvalidGraphic. The walk ends after the end-of-file record or, for files
// without one, exactly at the end of the data.
class TWmfRecordWalker {
  public:
    TWmfRecordWalker(const uint8_t* Data, size_t Size, size_t Offset)
        : in_(Data, Size, "WMF"), position_(Offset) {}

    // The next record, false at the end.
    bool Next(TWmfRecord& Record);
    size_t Index() const { return index_; }

  private:
    TByteReader in_;
    size_t position_;
    size_t index_ = 0;
    bool ended_ = false;
};

// Raises EInvalidGraphic "Invalid WMF picture: record N (function 0xF) Problem".
[[noreturn]] void RefuseWmfRecord(const TWmfRecord& Record, const char* Problem);
