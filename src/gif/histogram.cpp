/*
 * Tallies how often each entry of a colour table is used across frames, then keeps the used
 * entries in order of use and rewrites the frames' pixels to match. CountFrame is called per frame
 * and collects the frames it counted; DropUnused then sorts and trims the entries. Once each kept
 * entry has its NewIndex, RemapFrames rewrites the counted frames. ByUse points into Counts, which
 * is sized once in the constructor and not resized afterwards.
 */
#include "gif/histogram.h"

#include <algorithm>
#include <array>

#include "gif/gif_color_map.h"
#include "gif/gif_extensions.h"
#include "gif/gif_sub_image.h"

THistogram::THistogram(TGIFColorMap& Map)
    : Counts(static_cast<size_t>(Map.GetCount())), TableSize(Map.GetCount()), SourceMap(Map) {
    ByUse.reserve(Counts.size());
    for (int i = 0; i < TableSize; ++i) {
        TUsageEntry& entry = Counts[static_cast<size_t>(i)];
        const TGIFColor& color = Map.Entries[static_cast<size_t>(i)];
        entry.OldIndex = i;
        // The colour is packed with red in the low byte and blue in bits 16 to 23.
        entry.EntryColor = static_cast<uint32_t>(color.Red) |
                           static_cast<uint32_t>(color.Green) << 8 |
                           static_cast<uint32_t>(color.Blue) << 16;
        ByUse.push_back(&entry);
    }
}

bool THistogram::CountFrame(TGIFSubImage& Frame) {
    if (Frame.GetEmpty()) return false;
    CountedFrames.push_back(&Frame);
    TGIFGraphicControlExtension* control = Frame.ControlExtension;
    const bool transparent = Frame.HasTransparency && control != nullptr;
    const int see = transparent ? control->GetTransparentColorIndex() : -1;

    // The counts are 64 bits wide: the pixels of a long animation overrun 32 bits.
    std::array<int64_t, 256> uses{};
    for (const uint8_t index : Frame.IndexData)
        ++uses[index];
    // The transparent index is taken out of the counts, so it never keeps a colour alive on its
    // own.
    bool found = see >= 0 && uses[static_cast<size_t>(see)] > 0;
    if (see >= 0) uses[static_cast<size_t>(see)] = 0;

    int64_t outside = 0;
    for (int index = TableSize; index < 256; ++index)
        outside += uses[static_cast<size_t>(index)];
    // Pixels past the table become index 0; with an empty table there is no entry 0 to map to, and
    // they stay as they are.
    if (outside > 0 && TableSize > 0) {
        for (uint8_t& index : Frame.IndexData)
            if (index >= TableSize && index != see) index = 0;
        Frame.Warning(gsWarning, "Color not in color table");
        // Pixels set to a transparent 0 are see-through, not uses of its colour.
        if (see == 0)
            found = true;
        else
            uses[0] += outside;
    }
    for (int index = 0; index < TableSize; ++index)
        Counts[static_cast<size_t>(index)].UseCount += uses[static_cast<size_t>(index)];

    // A declared transparent index that no pixel uses is switched off for the frame.
    if (transparent && !found) {
        control->SetTransparentColorIndex(0);
        control->SetTransparent(false);
    }
    return found;
}

int THistogram::DropUnused() {
    // The sort is stable, so equally used colours keep their table order: counts 5, 0, 9 order
    // entries 2 then 0, and entry 1 is dropped, leaving 2.
    std::stable_sort(ByUse.begin(), ByUse.end(), [](const TUsageEntry* a, const TUsageEntry* b) {
        return a->UseCount > b->UseCount;
    });
    const auto unused = std::find_if(ByUse.begin(), ByUse.end(),
                                     [](const TUsageEntry* entry) { return entry->UseCount == 0; });
    for (auto entry = unused; entry != ByUse.end(); ++entry)
        (*entry)->UseCount = -1;
    ByUse.erase(unused, ByUse.end());
    TableSize = static_cast<int>(ByUse.size());
    return TableSize;
}

void THistogram::RemapFrames(bool UseTransparency, uint8_t TransparentSlot) {
    // Indices of dropped colours stay 0: no pixel holds them.
    std::array<uint8_t, 256> map{};
    for (const TUsageEntry* entry : ByUse)
        map[static_cast<size_t>(entry->OldIndex)] = static_cast<uint8_t>(entry->NewIndex);
    for (TGIFSubImage* frame : CountedFrames) {
        // The map is copied per frame, so one frame's transparent slot does not change the mapping
        // for the next.
        std::array<uint8_t, 256> frameMap = map;
        TGIFGraphicControlExtension* control = frame->ControlExtension;
        if (UseTransparency && frame->HasTransparency && control != nullptr) {
            frameMap[control->GetTransparentColorIndex()] = TransparentSlot;
            control->ControlRecord.TransparentColorIndex = TransparentSlot;
        }
        for (uint8_t& index : frame->IndexData)
            index = frameMap[index];
    }
}
