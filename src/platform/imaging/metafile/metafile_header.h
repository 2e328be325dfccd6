#pragma once

#include <cstddef>
#include <cstdint>

// What the first bytes of a Windows metafile (WMF) or enhanced metafile (EMF) say about
// it. Raises EInvalidGraphic for data that is neither.
//
// Size rules, in pixels at 96 dots per inch, each rounded to the nearest whole pixel:
// - placeable WMF: the bounding box of the placeable header, |right - left| and
//   |bottom - top|, times 96 / its units per inch; a header with 0 units per inch is
//   sized like a plain WMF;
// - plain WMF (the 18-byte header alone): its window extent (the first SetWindowExt
//   record), one logical unit to a pixel, as office importers assume; when it sets no
//   extent, the bounds of what it draws (measured by playing it, see TMetafilePicture);
// - EMF: the frame rectangle of its header record, in 0.01 mm: |right - left| and
//   |bottom - top| times 96 / 2540.
enum class TMetafileKind { Wmf, Emf };

struct TMetafileHeader {
    TMetafileKind Kind = TMetafileKind::Wmf;
    bool Placeable = false;
    // Offset of the first record (WMF: the record after the 18-byte header; EMF: the
    // header record itself).
    size_t RecordsOffset = 0;
    // Size in pixels; 0 x 0 for a plain WMF until its records are read.
    int Width = 0;
    int Height = 0;

    // WMF: the placeable bounding box in logical units (left, top, right, bottom), and
    // the number of object slots the header declares.
    int BoxLeft = 0, BoxTop = 0, BoxRight = 0, BoxBottom = 0;
    int ObjectCount = 0;

    // EMF: the frame in 0.01 mm, the bounds of what it draws in reference device pixels
    // (inclusive), the reference device in pixels and millimetres, the number of object
    // handles the header declares.
    int32_t FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;
    int32_t BoundsLeft = 0, BoundsTop = 0, BoundsRight = -1, BoundsBottom = -1;
    int32_t DevicePixelsX = 0, DevicePixelsY = 0;
    int32_t DeviceMillimetresX = 0, DeviceMillimetresY = 0;
};

// True when Data starts like a placeable WMF, a plain WMF or an EMF.
bool IsMetafile(const uint8_t* Data, size_t Size);

TMetafileHeader ReadMetafileHeader(const uint8_t* Data, size_t Size);

// Pixels at 96 dpi for Units at UnitsPerInch, rounded to nearest.
int64_t PixelsAt96Dpi(int64_t Units, int64_t UnitsPerInch);
