#pragma once

#include <cstdint>
#include <memory>

#include "gif/color/color_lookup.h"
#include "gif/color/color_types.h"

// Walks an image row by row, serpentine: row 0 left to right, row 1 right to left, and so
// on. The caller feeds the pixel at GetColumn() and steps its own positions by GetStep()
// while the column lies inside the row, then calls AdvanceRow. The plain engine matches
// every pixel as it is; the subclasses spread the matching error onto pixels not yet seen.
class TDitherEngine {
  public:
    // The lookup is not owned and must outlive the engine.
    TDitherEngine(int Width, TColorLookup& Lookup) : Width(Width), Lookup(Lookup) {}
    virtual ~TDitherEngine() = default;
    TDitherEngine(const TDitherEngine&) = delete;
    TDitherEngine& operator=(const TDitherEngine&) = delete;

    // The palette index for the pixel at the current column, and the chosen colour.
    virtual int DitherPixel(uint8_t Red, uint8_t Green, uint8_t Blue, TGIFColor& Chosen);
    // Steps over the pixel at the current column without matching it; it spreads no error.
    virtual void SkipPixel() { Column += Step; }
    virtual void AdvanceRow();

    int GetWidth() const { return Width; }
    int GetStep() const { return Step; }
    int GetColumn() const { return Column; }
    TColorLookup& GetLookup() const { return Lookup; }

  protected:
    int Width;
    TColorLookup& Lookup;
    int Step = 1;
    int Column = 0;
};

// The engine of a dither mode; null for a value outside the enumeration.
std::unique_ptr<TDitherEngine> CreateDitherer(TDitherMode Mode, int Width, TColorLookup& Lookup);
