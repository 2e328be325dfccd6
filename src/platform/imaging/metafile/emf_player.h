#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imaging/metafile/metafile_header.h"
#include "platform/imaging/metafile/painter.h"

// The reference device of an EMF: its pixels per millimetre (from the header's device
// size in pixels and millimetres; 96 dpi when they are missing or beyond any device) and
// the frame rectangle in its pixels, which is what the picture shows.
struct TEmfPlacement {
    double PixelsPerMmX = 96 / 25.4;
    double PixelsPerMmY = 96 / 25.4;
    double FrameLeft = 0, FrameTop = 0, FrameWidth = 1, FrameHeight = 1;
};

TEmfPlacement EmfPlacement(const TMetafileHeader& Header);

// Plays the records of an EMF onto Painter; EMF+ records (in comments) are skipped. A
// malformed record raises EInvalidGraphic.
void PlayEmf(const uint8_t* Data, size_t Size, const TMetafileHeader& Header, TPainter& Painter);
