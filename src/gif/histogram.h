#pragma once

#include <cstdint>
#include <vector>

class TGIFColorMap;
class TGIFSubImage;

// How often the counted frames use one colour of a colour table, and where the colour
// goes in the table being built.
struct TUsageEntry {
    // Pixels of this colour; 0 once merged into an equal colour, -1 once dropped.
    int64_t UseCount = 0;
    // Index in the counted table.
    int OldIndex = 0;
    // Index in the new table; 256 until chosen.
    int NewIndex = 256;
    // Red + green x 256 + blue x 65536.
    uint32_t EntryColor = 0;
    // The entry of the equal colour that took over this one's uses.
    TUsageEntry* MergedInto = nullptr;
};

// The use of every colour of one colour table by the frames counted against it.
class THistogram {
  public:
    explicit THistogram(TGIFColorMap& Map);
    THistogram(const THistogram&) = delete;
    THistogram& operator=(const THistogram&) = delete;

    // Counts the pixels of Frame (an empty frame is not counted). Pixels of a transparent
    // frame's transparent index are not counted; a pixel past the table is set to 0 (with
    // the warning "Color not in color table") and counted as 0. A transparent frame whose
    // transparent index no pixel holds loses its transparency. True when the frame shows
    // see-through pixels.
    bool CountFrame(TGIFSubImage& Frame);
    // Orders ByUse by use, most used first, and drops the colours no pixel uses; returns
    // the number of colours kept.
    int DropUnused();
    // Gives the counted frames' pixels their NewIndex; with UseTransparency, the
    // see-through pixels of transparent frames get TransparentSlot, which becomes their
    // transparent index.
    void RemapFrames(bool UseTransparency, uint8_t TransparentSlot);

    std::vector<TUsageEntry> Counts;
    int TableSize;
    TGIFColorMap& SourceMap;
    std::vector<TUsageEntry*> ByUse;
    std::vector<TGIFSubImage*> CountedFrames;
};
