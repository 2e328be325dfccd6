#pragma once

#include <cstdint>

#include "gif/color/color_lookup.h"

// The 216-colour web cube: each component to the nearest of 0, 51, ..., 255.
class TNetscapeColorLookup : public TColorLookup {
  public:
    TNetscapeColorLookup() { ColorCount = 216; }
    int MatchColor(uint8_t Red, uint8_t Green, uint8_t Blue, TGIFColor& Chosen) override;
};

// 256 grey levels by the weighted luminance 77 red + 150 green + 29 blue, over 256.
class TGrayScaleLookup : public TColorLookup {
  public:
    TGrayScaleLookup() { ColorCount = 256; }
    int MatchColor(uint8_t Red, uint8_t Green, uint8_t Blue, TGIFColor& Chosen) override;
};

// Black (index 0) or white (index 1) by the same luminance.
class TMonochromeLookup : public TColorLookup {
  public:
    TMonochromeLookup() { ColorCount = 2; }
    int MatchColor(uint8_t Red, uint8_t Green, uint8_t Blue, TGIFColor& Chosen) override;
};
