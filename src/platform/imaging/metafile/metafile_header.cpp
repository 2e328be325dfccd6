/*
 * Recognises WMF and EMF data and reads the header fields that playback and the picture's size
 * need. ReadMetafileHeader chooses a reader by the first 32-bit word: the EMF header record type
 * leads to ReadEmfHeader, and the placeable key or a plain 18-byte header leads to ReadWmfHeader.
 * A placeable WMF is sized from its bounding box and an EMF from its frame, both through
 * PixelsAt96Dpi. Other WMFs are sized from their first SetWindowExt record, found by walking the
 * records.
 */
#include "platform/imaging/metafile/metafile_header.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/classes/format.h"
#include "platform/imaging/byte_reader.h"
#include "platform/imaging/metafile/emf_records.h"
#include "platform/imaging/metafile/wmf_records.h"

namespace {

// The first 32-bit word of a placeable header.
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t EmfHeaderMinimum = 88;

[[noreturn]] void Refuse(const char* Kind, const char* What) {
    throw EInvalidGraphic(Format("Invalid %s picture: %s", Kind, What));
}

bool IsPlainWmfHeader(const TByteReader& In, size_t At) {
    if (!In.Has(At, WmfHeaderSize)) return false;
    const uint16_t type = In.U16(At), words = In.U16(At + 2);
    // A plain header has type 1 or 2 and gives its own size as 9 words (18 bytes).
    return (type == 1 || type == 2) && words == 9;
}

bool IsEmfHeader(const TByteReader& In) {
    // The record type and the signature at offset 40 must both match.
    return In.Has(0, EmfHeaderMinimum) && In.U32(0) == EMR_HEADER && In.U32(40) == EmfSignature;
}

// The extent of the first SetWindowExt record, 0 x 0 when there is none.
void FirstWindowExtent(const uint8_t* Data, size_t Size, size_t Offset, int& Width, int& Height) {
    Width = Height = 0;
    TWmfRecordWalker walker(Data, Size, Offset);
    TWmfRecord record;
    while (walker.Next(record)) {
        if (record.Function != META_SETWINDOWEXT || !record.HasWords(2)) continue;
        // Word 0 holds the height and word 1 the width. Signs are dropped, so a flipped extent
        // still gives a positive size.
        Width = std::abs(record.I16(1));
        Height = std::abs(record.I16(0));
        return;
    }
}

TMetafileHeader ReadWmfHeader(const uint8_t* Data, size_t Size) {
    const TByteReader in(Data, Size, "WMF");
    TMetafileHeader header;
    header.Kind = TMetafileKind::Wmf;
    size_t at = 0;
    int unitsPerInch = 0;
    if (in.Has(0, 4) && in.U32(0) == PlaceableKey) {
        if (!in.Has(0, WmfPlaceableSize)) Refuse("WMF", "the placeable header is truncated");
        header.Placeable = true;
        // The box corners are signed 16-bit values at 6 to 12, and the units per inch are at 14.
        header.BoxLeft = static_cast<int16_t>(in.U16(6));
        header.BoxTop = static_cast<int16_t>(in.U16(8));
        header.BoxRight = static_cast<int16_t>(in.U16(10));
        header.BoxBottom = static_cast<int16_t>(in.U16(12));
        unitsPerInch = in.U16(14);
        at = WmfPlaceableSize;
    }
    if (!in.Has(at, WmfHeaderSize)) Refuse("WMF", "the header is truncated");
    if (!IsPlainWmfHeader(in, at)) Refuse("WMF", "the header is not a metafile header");
    header.ObjectCount = in.U16(at + 10);
    header.RecordsOffset = at + WmfHeaderSize;

    const int boxWidth = std::abs(header.BoxRight - header.BoxLeft);
    const int boxHeight = std::abs(header.BoxBottom - header.BoxTop);
    // Zero units per inch or an empty box falls back to the window extent.
    if (header.Placeable && unitsPerInch > 0 && boxWidth > 0 && boxHeight > 0) {
        header.Width = static_cast<int>(PixelsAt96Dpi(boxWidth, unitsPerInch));
        header.Height = static_cast<int>(PixelsAt96Dpi(boxHeight, unitsPerInch));
    } else {
        FirstWindowExtent(Data, Size, header.RecordsOffset, header.Width, header.Height);
    }
    return header;
}

TMetafileHeader ReadEmfHeader(const uint8_t* Data, size_t Size) {
    const TByteReader in(Data, Size, "EMF");
    if (!IsEmfHeader(in)) Refuse("EMF", "the header record is missing or truncated");
    const uint32_t recordSize = in.U32(4);
    // The size must cover the fields read here, be a multiple of 4 and lie within the data.
    if (recordSize < EmfHeaderMinimum || recordSize % 4 != 0 || recordSize > Size)
        Refuse("EMF", "the header record has an invalid size");
    TMetafileHeader header;
    header.Kind = TMetafileKind::Emf;
    header.RecordsOffset = 0;
    header.BoundsLeft = in.I32(8);
    header.BoundsTop = in.I32(12);
    header.BoundsRight = in.I32(16);
    header.BoundsBottom = in.I32(20);
    header.FrameLeft = in.I32(24);
    header.FrameTop = in.I32(28);
    header.FrameRight = in.I32(32);
    header.FrameBottom = in.I32(36);
    header.ObjectCount = in.U16(56);
    header.DevicePixelsX = in.I32(72);
    header.DevicePixelsY = in.I32(76);
    header.DeviceMillimetresX = in.I32(80);
    header.DeviceMillimetresY = in.I32(84);
    // The differences are taken in 64 bits, so a frame from INT32_MIN to INT32_MAX does not
    // overflow. For example, a frame 0 to 21000 gives 793.7, rounded to 794 pixels.
    const int64_t width = std::llabs(int64_t{header.FrameRight} - header.FrameLeft);
    const int64_t height = std::llabs(int64_t{header.FrameBottom} - header.FrameTop);
    header.Width = static_cast<int>(std::min<int64_t>(PixelsAt96Dpi(width, 2540), 0x7FFFFFFF));
    header.Height = static_cast<int>(std::min<int64_t>(PixelsAt96Dpi(height, 2540), 0x7FFFFFFF));
    return header;
}

} // namespace

int64_t PixelsAt96Dpi(int64_t Units, int64_t UnitsPerInch) {
    // Adding half the divisor rounds to nearest for non-negative units. For example, 1000 units at
    // 1440 per inch gives 96720 / 1440 = 67.
    return (Units * 96 + UnitsPerInch / 2) / UnitsPerInch;
}

bool IsMetafile(const uint8_t* Data, size_t Size) {
    const TByteReader in(Data, Size, "Metafile");
    if (in.Has(0, 4) && in.U32(0) == PlaceableKey) return true;
    return IsPlainWmfHeader(in, 0) || IsEmfHeader(in);
}

TMetafileHeader ReadMetafileHeader(const uint8_t* Data, size_t Size) {
    const TByteReader in(Data, Size, "Metafile");
    // The EMF record type is tested first; only then are the two WMF forms tried.
    if (in.Has(0, 4) && in.U32(0) == EMR_HEADER) return ReadEmfHeader(Data, Size);
    if ((in.Has(0, 4) && in.U32(0) == PlaceableKey) || IsPlainWmfHeader(in, 0))
        return ReadWmfHeader(Data, Size);
    throw EInvalidGraphic("Invalid metafile picture: neither a WMF nor an EMF header");
}
