/*
 * Error spreading by a table of taps, each a row below, a column offset and a weight over one
 * divisor. DitherPixel reads the current accumulator row, matches, and adds weight × error to each
 * tap's cell; AdvanceRow moves the next row to the front. The mode classes only supply their
 * tables.
 */
#include "gif/color/kernel_ditherers.h"

#include <algorithm>
#include <cstdlib>

TKernelDitherer::TKernelDitherer(int Width, TColorLookup& Lookup, std::vector<TTap> Kernel,
                                 int Divisor)
    : TDitherEngine(Width, Lookup), Kernel(std::move(Kernel)), Divisor(Divisor) {
    // Margin is the widest offset, so cell + step × offset stays inside the row at either edge;
    // RowCount is one past the deepest tap row. Stucki reaches offsets ±2 and row 2, giving Margin
    // 2 and RowCount 3.
    for (const TTap& tap : this->Kernel) {
        Margin = std::max(Margin, std::abs(tap.Offset));
        RowCount = std::max(RowCount, tap.Row + 1);
    }
    for (auto& rows : Accumulators)
        rows.assign(static_cast<size_t>(RowCount),
                    std::vector<int32_t>(static_cast<size_t>(Width) + 2 * Margin, 0));
}

int TKernelDitherer::DitherPixel(uint8_t Red, uint8_t Green, uint8_t Blue, TGIFColor& Chosen) {
    // The cell is taken before the base call moves Column on.
    const int cell = Column + Margin;
    const uint8_t input[3] = {Red, Green, Blue};
    uint8_t value[3];
    for (int c = 0; c < 3; ++c) {
        // Adding half the divisor rounds: with Divisor 42 a sum of 21 gives 1; negative sums
        // truncate toward zero.
        const int32_t error = (Accumulators[c][0][cell] + Divisor / 2) / Divisor;
        value[c] = static_cast<uint8_t>(std::clamp(input[c] + error, 0, 255));
    }
    const int step = Step;
    const int index = TDitherEngine::DitherPixel(value[0], value[1], value[2], Chosen);
    const uint8_t chosen[3] = {Chosen.Red, Chosen.Green, Chosen.Blue};
    for (int c = 0; c < 3; ++c) {
        const int error = value[c] - chosen[c];
        if (error == 0) continue;
        // Multiplying by the step mirrors the offsets on right-to-left rows, so an offset of 1
        // always lands on the next pixel in walking order.
        for (const TTap& tap : Kernel)
            Accumulators[c][tap.Row][cell + step * tap.Offset] += tap.Weight * error;
    }
    return index;
}

void TKernelDitherer::AdvanceRow() {
    for (auto& rows : Accumulators) {
        // The row for the next image row comes to the front; the spent current row goes to the
        // back and is zeroed to collect the deepest taps.
        std::rotate(rows.begin(), rows.begin() + 1, rows.end());
        std::fill(rows.back().begin(), rows.back().end(), 0);
    }
    TDitherEngine::AdvanceRow();
}

// clang-format off
TStuckiDitherer::TStuckiDitherer(int Width, TColorLookup& Lookup)
    : T5by3Ditherer(Width, Lookup,
                    {{0, 1, 8}, {0, 2, 4},
                     {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
                     {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}},
                    42) {}

// The divisor equals the weight total (5 + 3 + 2 + 4 + 5 + 4 + 2 + 2 + 3 + 2 = 32), as in each
// table here, so the whole error is passed on.
TSierraDitherer::TSierraDitherer(int Width, TColorLookup& Lookup)
    : T5by3Ditherer(Width, Lookup,
                    {{0, 1, 5}, {0, 2, 3},
                     {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
                     {2, -1, 2}, {2, 0, 3}, {2, 1, 2}},
                    32) {}

TJaJuNiDitherer::TJaJuNiDitherer(int Width, TColorLookup& Lookup)
    : T5by3Ditherer(Width, Lookup,
                    {{0, 1, 7}, {0, 2, 5},
                     {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
                     {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}},
                    48) {}

// Margin 3 and RowCount 4 here; the weights sum to 32 + 84 + 50 + 34 = 200.
TSteveArcheDitherer::TSteveArcheDitherer(int Width, TColorLookup& Lookup)
    : TKernelDitherer(Width, Lookup,
                      {{0, 2, 32},
                       {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
                       {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
                       {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}},
                      200) {}

TBurkesDitherer::TBurkesDitherer(int Width, TColorLookup& Lookup)
    : TKernelDitherer(Width, Lookup,
                      {{0, 1, 8}, {0, 2, 4},
                       {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}},
                      32) {}
// clang-format on
