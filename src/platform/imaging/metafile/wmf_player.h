#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imaging/metafile/metafile_header.h"
#include "platform/imaging/metafile/painter.h"

// How a WMF's logical units land on the picture: the window the records start with (they
// may change it) is mapped onto the picture, Width x Height pixels, whose origin sits at
// ViewportOrg. Viewport and mapping-mode records of the file do not change this: the
// picture's size is fixed by its header.
struct TWmfPlacement {
    TPointD WindowOrg{0, 0};
    TPointD WindowExt{1, 1};
    TPointD ViewportOrg{0, 0};
    TPointD ViewportExt{1, 1};
};

// The placement of a WMF whose header has been read (a plain WMF without a window extent
// is placed by its measured bounds instead, see TMetafilePicture).
TWmfPlacement WmfPlacement(const TMetafileHeader& Header);

// Plays the records of a WMF onto Painter. A malformed record raises EInvalidGraphic.
void PlayWmf(const uint8_t* Data, size_t Size, const TMetafileHeader& Header,
             const TWmfPlacement& Placement, TPainter& Painter);
