#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gif/color/dither_engine.h"

// Error spreading by a fixed kernel over several rows, one accumulator row per kernel row
// and channel, with a margin wide enough that the kernel never leaves the rows.
class TKernelDitherer : public TDitherEngine {
  public:
    struct TTap {
        int Row;    // 0 = the current row
        int Offset; // columns ahead on left-to-right rows
        int Weight;
    };

    TKernelDitherer(int Width, TColorLookup& Lookup, std::vector<TTap> Kernel, int Divisor);
    int DitherPixel(uint8_t Red, uint8_t Green, uint8_t Blue, TGIFColor& Chosen) override;
    void AdvanceRow() override;

  private:
    std::vector<TTap> Kernel;
    int Divisor;
    int Margin = 0;
    int RowCount = 1;
    // Per channel, RowCount rows of Width + 2 Margin cells, the current row first.
    std::array<std::vector<std::vector<int32_t>>, 3> Accumulators;
};

class T5by3Ditherer : public TKernelDitherer {
  public:
    using TKernelDitherer::TKernelDitherer;
};

class TStuckiDitherer : public T5by3Ditherer {
  public:
    TStuckiDitherer(int Width, TColorLookup& Lookup);
};

class TSierraDitherer : public T5by3Ditherer {
  public:
    TSierraDitherer(int Width, TColorLookup& Lookup);
};

class TJaJuNiDitherer : public T5by3Ditherer {
  public:
    TJaJuNiDitherer(int Width, TColorLookup& Lookup);
};

class TSteveArcheDitherer : public TKernelDitherer {
  public:
    TSteveArcheDitherer(int Width, TColorLookup& Lookup);
};

class TBurkesDitherer : public TKernelDitherer {
  public:
    TBurkesDitherer(int Width, TColorLookup& Lookup);
};
