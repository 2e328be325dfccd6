#include "gif/color/fast_color_lookup.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// A component value no colour has: its distance to any colour exceeds 765.
constexpr int16_t Outside = 2048;

// The first of the 256 places nearest to a colour by summed absolute differences, in three
// passes without branches: the distances (16 bits wide, so that a vector holds many), their
// least, and the first place that has it.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) int
FirstNearest(const int16_t* __restrict Reds, const int16_t* __restrict Greens,
             const int16_t* __restrict Blues, int16_t Red, int16_t Green, int16_t Blue) {
    alignas(64) uint16_t distances[256];
    for (int i = 0; i < 256; ++i) {
        const auto red = static_cast<int16_t>(Reds[i] - Red);
        const auto green = static_cast<int16_t>(Greens[i] - Green);
        const auto blue = static_cast<int16_t>(Blues[i] - Blue);
        distances[i] = static_cast<uint16_t>((red < 0 ? -red : red) + (green < 0 ? -green : green) +
                                             (blue < 0 ? -blue : blue));
    }
    uint16_t nearest = UINT16_MAX;
    for (int i = 0; i < 256; ++i)
        nearest = distances[i] < nearest ? distances[i] : nearest;
    int index = 0;
    while (distances[index] != nearest)
        ++index;
    return index;
}

} // namespace

TFastColorLookup::TFastColorLookup(const TPalette& Palette) {
    ColorCount = static_cast<int>(std::min<size_t>(Palette.size(), Entries.size()));
    std::copy_n(Palette.begin(), ColorCount, Entries.begin());
    Reds.fill(Outside);
    Greens.fill(Outside);
    Blues.fill(Outside);
    for (int i = 0; i < ColorCount; ++i) {
        Reds[static_cast<size_t>(i)] = Entries[static_cast<size_t>(i)].peRed;
        Greens[static_cast<size_t>(i)] = Entries[static_cast<size_t>(i)].peGreen;
        Blues[static_cast<size_t>(i)] = Entries[static_cast<size_t>(i)].peBlue;
    }
    CellIndex.fill(-1);
    for (int i = 0; i < ColorCount; ++i) {
        const TPaletteEntry& entry = Entries[i];
        int16_t& cell = CellIndex[CellOf(entry.peRed, entry.peGreen, entry.peBlue)];
        if (cell < 0) cell = static_cast<int16_t>(i);
    }
}

int TFastColorLookup::MatchColor(uint8_t Red, uint8_t Green, uint8_t Blue, TGIFColor& Chosen) {
    const int index = MatchIndex(Red, Green, Blue);
    const TPaletteEntry& entry = Entries[static_cast<size_t>(index)];
    Chosen = TGIFColor{entry.peRed, entry.peGreen, entry.peBlue};
    return index;
}

int TFastColorLookup::NearestEntry(uint8_t Red, uint8_t Green, uint8_t Blue) const {
    if (ColorCount == 0) return 0;
    return FirstNearest(Reds.data(), Greens.data(), Blues.data(), Red, Green, Blue);
}
