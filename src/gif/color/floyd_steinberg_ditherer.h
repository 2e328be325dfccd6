#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gif/color/dither_engine.h"

// Floyd-Steinberg error spreading (7, 3, 5, 1 sixteenths) with one error row per channel.
class TFloydSteinbergDitherer : public TDitherEngine {
  public:
    TFloydSteinbergDitherer(int Width, TColorLookup& Lookup);
    int DitherPixel(uint8_t Red, uint8_t Green, uint8_t Blue, TGIFColor& Chosen) override;
    void SkipPixel() override;
    void AdvanceRow() override;

  private:
    struct TChannel {
        std::vector<int32_t> ErrorRow; // Width + 2 cells
        int Cursor = 0;
        int32_t Carried = 0; // for the next pixel of this row
        int32_t Below = 0;   // pipeline terms for the next row
        int32_t BelowBehind = 0;
    };

    static uint8_t Corrected(const TChannel& Channel, uint8_t Value);
    void Spread(TChannel& Channel, int Error) const;

    std::array<TChannel, 3> Channels; // red, green, blue
};
