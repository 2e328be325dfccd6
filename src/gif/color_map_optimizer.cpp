/*
 * Merges all colour tables of a GIF document into one global table. Run calls the steps in a fixed
 * order. It counts a histogram per colour table, drops unused entries and gathers the surviving
 * TUsageEntry pointers from each histogram's ByUse list into AllEntries. Then it merges equal
 * colours, picks the final colours and stores each entry's NewIndex. Last, it installs the global
 * table and has every histogram rewrite its frames' pixels through those indices. AllEntries only
 * points into the histograms, so Histograms must stay alive through every later step.
 */
#include "gif/color_map_optimizer.h"

#include <algorithm>
#include <cstdlib>

#include "gif/gif_image.h"

namespace {

// The colour of an entry, or of the entry it was merged into.
uint32_t ColorOf(const TUsageEntry* entry) {
    // Follows the MergedInto chain to its end, so a merged entry reports the colour of the entry
    // that absorbed it.
    while (entry->MergedInto != nullptr)
        entry = entry->MergedInto;
    return entry->EntryColor;
}

// Sums the absolute differences of the three low bytes, giving 0..765; for example, 0x000000
// against 0x0A14FF gives 255 + 20 + 10 = 285.
int Distance(uint32_t a, uint32_t b) {
    return std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF)) +
           std::abs(static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF)) +
           std::abs(static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF));
}

} // namespace

void TColorMapOptimizer::Run() {
    CollectHistograms();
    size_t kept = 0;
    // DropUnused returns how many entries each histogram keeps, so AllEntries is reserved once for
    // all of them.
    for (const auto& histogram : Histograms)
        kept += static_cast<size_t>(histogram->DropUnused());
    AllEntries.reserve(kept);
    for (const auto& histogram : Histograms)
        AllEntries.insert(AllEntries.end(), histogram->ByUse.begin(), histogram->ByUse.end());
    MergeDuplicates();
    ChooseFinalColors();
    InstallGlobalMap();
    // RemapFrames runs only after ChooseFinalColors has set every entry's NewIndex and the
    // transparent slot is known.
    for (const auto& histogram : Histograms)
        histogram->RemapFrames(NeedsTransparentSlot, TransparentSlot);
    TGIFImageList& frames = *Document.Frames;
    // After the pixels are renumbered, each frame's bitmap and palette are set to none, so nothing
    // built from the old indices and tables stays with a frame.
    for (int i = 0; i < frames.GetCount(); ++i) {
        frames.GetImage(i)->SetBitmap(nullptr);
        frames.GetImage(i)->SetPalette(nullptr);
    }
}

void TColorMapOptimizer::CollectHistograms() {
    NeedsTransparentSlot = false;
    TGIFImageList& frames = *Document.Frames;
    TGIFColorMap& global = *Document.GetColorMap();
    // The global histogram counts only frames that have no local table and are not empty, and it
    // is kept only if it counted at least one frame.
    if (global.GetCount() > 0) {
        auto histogram = std::make_unique<THistogram>(global);
        for (int i = 0; i < frames.GetCount(); ++i) {
            TGIFSubImage& frame = *frames.GetImage(i);
            if (frame.LocalColorMap->GetCount() > 0 || frame.GetEmpty()) continue;
            // A true result from CountFrame marks that a transparent slot is needed; one such
            // frame is enough to reserve it.
            if (histogram->CountFrame(frame)) NeedsTransparentSlot = true;
        }
        if (!histogram->CountedFrames.empty()) Histograms.push_back(std::move(histogram));
    }
    for (int i = 0; i < frames.GetCount(); ++i) {
        TGIFSubImage& frame = *frames.GetImage(i);
        // Every non-empty frame with a local table gets a histogram of its own, after the global
        // one, so global entries come first in AllEntries.
        if (frame.LocalColorMap->GetCount() == 0 || frame.GetEmpty()) continue;
        Histograms.push_back(std::make_unique<THistogram>(*frame.LocalColorMap));
        if (Histograms.back()->CountFrame(frame)) NeedsTransparentSlot = true;
    }
}

void TColorMapOptimizer::MergeDuplicates() {
    // An empty list returns here because front() below needs at least one entry.
    if (AllEntries.empty()) return;
    // Sorting by colour puts equal colours side by side. The stable sort keeps gathering order
    // among equals, so the first gathered entry of each colour becomes the survivor.
    std::stable_sort(
        AllEntries.begin(), AllEntries.end(),
        [](const TUsageEntry* a, const TUsageEntry* b) { return a->EntryColor > b->EntryColor; });
    TUsageEntry* survivor = AllEntries.front();
    for (size_t i = 1; i < AllEntries.size(); ++i) {
        TUsageEntry* entry = AllEntries[i];
        if (entry->EntryColor != survivor->EntryColor) {
            survivor = entry;
            continue;
        }
        // For example, two entries of one colour with uses 5 and 3 leave the survivor at 8 and the
        // other at 0, pointing to the survivor; the 0 sends it behind every used entry in the next
        // sort.
        survivor->UseCount += entry->UseCount;
        entry->UseCount = 0;
        entry->MergedInto = survivor;
    }
}

void TColorMapOptimizer::ChooseFinalColors() {
    // Merged entries (use 0) come after every kept one, so the entry they were merged
    // into has its place before they ask for it.
    std::stable_sort(
        AllEntries.begin(), AllEntries.end(),
        [](const TUsageEntry* a, const TUsageEntry* b) { return a->UseCount > b->UseCount; });
    // With a transparent slot, at most 255 colours are kept, so the slot fits at the last index.
    const size_t limit = NeedsTransparentSlot ? 255 : 256;
    size_t count = 0;
    // Because the list is sorted by use, the first entry with zero uses ends the run of kept
    // colours.
    while (count < AllEntries.size() && count < limit && AllEntries[count]->UseCount > 0)
        ++count;
    FinalCount = static_cast<int>(count);
    for (size_t i = 0; i < count; ++i) {
        TUsageEntry* entry = AllEntries[i];
        entry->NewIndex = static_cast<int>(i);
        // EntryColor holds red in its low byte, then green, then blue.
        FinalColors[i] = TGIFColor{static_cast<uint8_t>(entry->EntryColor),
                                   static_cast<uint8_t>(entry->EntryColor >> 8),
                                   static_cast<uint8_t>(entry->EntryColor >> 16)};
    }
    for (size_t i = count; i < AllEntries.size(); ++i) {
        TUsageEntry* entry = AllEntries[i];
        // A merged entry takes the index already given to its survivor, whether that survivor was
        // kept or mapped to a near colour.
        if (entry->UseCount == 0 && entry->MergedInto != nullptr) {
            entry->NewIndex = entry->MergedInto->NewIndex;
            continue;
        }
        // Each remaining used colour goes to the nearest kept colour. The strict < keeps the lower
        // index on a tie, which is the more used colour.
        const uint32_t color = ColorOf(entry);
        int best = 0;
        // Starting from the largest possible sum with best at 0, a colour 765 away from every kept
        // colour goes to index 0.
        int bestDistance = 765;
        for (size_t j = 0; j < count; ++j) {
            const int distance = Distance(AllEntries[j]->EntryColor, color);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<int>(j);
            }
        }
        entry->NewIndex = best;
    }
    // The transparent slot takes the index just past the kept colours: 40 kept colours give slot
    // 40 and a FinalCount of 41, and 255 give slot 255 and 256.
    if (NeedsTransparentSlot) {
        TransparentSlot = static_cast<uint8_t>(FinalCount);
        FinalColors[static_cast<size_t>(FinalCount)] = TGIFColor{0, 0, 0};
        ++FinalCount;
    }
}

void TColorMapOptimizer::InstallGlobalMap() {
    TGIFImageList& frames = *Document.Frames;
    for (int i = 0; i < frames.GetCount(); ++i)
        frames.GetImage(i)->LocalColorMap->Clear();
    TGIFColorMap& global = *Document.GetColorMap();
    global.ImportColorMap(FinalColors.data(), FinalCount);
    // The mark makes IndexOf search the table from its most used end.
    global.SortedByUsage = true;
}
