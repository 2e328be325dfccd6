#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/color/color_types.h"
#include "gif/histogram.h"

class TGIFImage;

// Builds one global colour table for all frames of a document, the most used colours
// first, and renumbers every frame's pixels for it.
class TColorMapOptimizer {
  public:
    explicit TColorMapOptimizer(TGIFImage& Document) : Document(Document) {}
    TColorMapOptimizer(const TColorMapOptimizer&) = delete;
    TColorMapOptimizer& operator=(const TColorMapOptimizer&) = delete;

    void Run();

    // One histogram for the global table (frames without a local table) and one for each
    // frame with a local table; notes whether a transparent slot is needed.
    void CollectHistograms();
    // Entries of equal colour become one, its uses the sum of theirs.
    void MergeDuplicates();
    // The most used colours, at most 256 (255 and the black transparent slot), in order
    // of use; each other colour goes to the nearest kept colour by the sum of the
    // absolute channel differences, the most used of equally near ones.
    void ChooseFinalColors();
    // Clears every local table and makes FinalColors the global table, marked sorted.
    void InstallGlobalMap();

    TGIFImage& Document;
    std::vector<std::unique_ptr<THistogram>> Histograms;
    std::vector<TUsageEntry*> AllEntries;
    std::array<TGIFColor, 256> FinalColors{};
    int FinalCount = 0;
    bool NeedsTransparentSlot = false;
    uint8_t TransparentSlot = 0;
};
