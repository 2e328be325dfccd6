#pragma once

#include <cstdint>

#include "gif/color/color_types.h"

// Maps a colour to the index of a palette entry and tells the colour of that entry.
class TColorLookup {
  public:
    virtual ~TColorLookup() = default;
    // Returns the palette index for (Red, Green, Blue) and the chosen entry's colour.
    virtual int MatchColor(uint8_t Red, uint8_t Green, uint8_t Blue, TGIFColor& Chosen) = 0;
    // The number of indices MatchColor can return; 0 means the lookup cannot be used.
    int GetColorCount() const { return ColorCount; }

  protected:
    int ColorCount = 0;
};
