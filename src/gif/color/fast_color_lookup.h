#pragma once

#include <array>
#include <cstdint>

#include "gif/color/color_lookup.h"
#include "platform/imaging/palettes.h"

// Matches against a palette of up to 256 entries through a cache of the 5-5-5 colour
// cells. A cell that holds palette colours answers with the lowest-numbered of them; any
// other cell answers with the entry nearest (summed absolute differences, the first of
// equals) to the first colour of that cell that was asked for. So the answer for a colour
// can depend on the colours asked for before it.
class TFastColorLookup : public TColorLookup {
  public:
    explicit TFastColorLookup(const TPalette& Palette);
    int MatchColor(uint8_t Red, uint8_t Green, uint8_t Blue, TGIFColor& Chosen) override;
    // MatchColor without the chosen colour, for loops that need only the index.
    int MatchIndex(uint8_t Red, uint8_t Green, uint8_t Blue) {
        int16_t& cell = CellIndex[CellOf(Red, Green, Blue)];
        if (cell < 0) cell = static_cast<int16_t>(NearestEntry(Red, Green, Blue));
        return cell;
    }

    static int CellOf(uint8_t Red, uint8_t Green, uint8_t Blue) {
        return (Blue >> 3) * 1024 + (Green >> 3) * 32 + (Red >> 3);
    }

  private:
    int NearestEntry(uint8_t Red, uint8_t Green, uint8_t Blue) const;

    std::array<TPaletteEntry, 256> Entries{};
    // The entries by component, for a search the compiler can vectorise; the places past
    // ColorCount lie far outside the colour cube, so they are never the nearest.
    std::array<int16_t, 256> Reds{};
    std::array<int16_t, 256> Greens{};
    std::array<int16_t, 256> Blues{};
    std::array<int16_t, 32768> CellIndex{};
};
