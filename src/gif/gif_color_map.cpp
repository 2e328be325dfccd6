/*
 * Holds a GIF colour table of up to 256 red-green-blue entries. Entries is sized to a capacity
 * that grows in steps, while EntryCount is the number of entries in use. Adding, deleting,
 * SetColor and non-empty imports call Changed, which drops the document's cached palette for the
 * global table or the frame's for a local one; Warning passes messages to the owning document.
 * SortedByUsage decides which end IndexOf searches from; Add, Delete and Clear reset it, and
 * assigning a table copies it. SaveToStream writes the table padded with zero bytes to the size
 * GetBitsPerPixel gives.
 */
#include "gif/gif_color_map.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_header.h"
#include "gif/gif_image.h"
#include "gif/gif_sub_image.h"
#include "platform/graphics/bitmap.h"

// Another colour map is copied whole, capacity and sort mark included; any other source goes to
// the base class.
void TGIFColorMap::Assign(const TPersistent* Source) {
    if (const auto* other = dynamic_cast<const TGIFColorMap*>(Source)) {
        Entries = other->Entries;
        EntryCount = other->EntryCount;
        EntryCapacity = other->EntryCapacity;
        SortedByUsage = other->SortedByUsage;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TGIFColorMap::Clear() {
    Entries.clear();
    Entries.shrink_to_fit();
    EntryCount = 0;
    EntryCapacity = 0;
    SortedByUsage = false;
}

void TGIFColorMap::SetCapacity(int Size) {
    // Capacity never shrinks here, since a smaller request returns unchanged.
    if (Size < EntryCapacity) return;
    // For example, 5 becomes 16, 17 becomes 32, 33 becomes 64, and 300 rounds to 320 and is capped
    // at 256.
    int capacity = Size <= 16 ? 16 : (Size + 31) / 32 * 32;
    if (capacity > 256) capacity = 256;
    EntryCapacity = capacity;
    Entries.resize(static_cast<size_t>(capacity));
}

int TGIFColorMap::Add(TColor Color) {
    // A full table raises rather than grow past the 256 entries a GIF table holds.
    if (EntryCount >= 256) throw GIFException("Color table overflow");
    if (EntryCount >= EntryCapacity) SetCapacity(EntryCount + 1);
    Entries[static_cast<size_t>(EntryCount)] = ColorToTriple(Color);
    const int index = EntryCount++;
    SortedByUsage = false;
    Changed();
    return index;
}

int TGIFColorMap::AddUnique(TColor Color) {
    const int index = IndexOf(Color);
    return index >= 0 ? index : Add(Color);
}

int TGIFColorMap::IndexOf(TColor Color) const {
    const TGIFColor wanted = ColorToTriple(Color);
    auto same = [&](int i) {
        const TGIFColor& entry = Entries[static_cast<size_t>(i)];
        return entry.Red == wanted.Red && entry.Green == wanted.Green && entry.Blue == wanted.Blue;
    };
    // A table sorted by usage is searched from the front, so the most used match wins. Otherwise
    // the search runs from the back, so the latest added match wins.
    if (SortedByUsage) {
        for (int i = 0; i < EntryCount; ++i)
            if (same(i)) return i;
    } else {
        for (int i = EntryCount - 1; i >= 0; --i)
            if (same(i)) return i;
    }
    return -1;
}

void TGIFColorMap::Delete(int Index) {
    if (Index < 0 || Index >= EntryCount) throw GIFException("Invalid color index");
    // Erasing and appending a blank keeps Entries at capacity size, while every entry after Index
    // moves down one.
    Entries.erase(Entries.begin() + Index);
    Entries.emplace_back();
    --EntryCount;
    SortedByUsage = false;
    Changed();
}

TColor TGIFColorMap::GetColor(int Index) {
    if (Index < 0 || Index >= EntryCount) {
        Warning(gsWarning, "Invalid color index");
        // A bad index warns and falls back to entry 0; only an empty table raises.
        if (EntryCount == 0) throw GIFException("Color table is empty");
        Index = 0;
    }
    return TripleToColor(Entries[static_cast<size_t>(Index)]);
}

void TGIFColorMap::SetColor(int Index, TColor Color) {
    if (Index < 0 || Index >= EntryCount) throw GIFException("Invalid color index");
    Entries[static_cast<size_t>(Index)] = ColorToTriple(Color);
    Changed();
}

void TGIFColorMap::ImportColorMap(const TGIFColor* Map, int Count) {
    Clear();
    if (Count <= 0) return;
    // Counts past 256 are cut to 256, and Map must hold at least Count entries.
    if (Count > 256) Count = 256;
    SetCapacity(Count);
    std::memcpy(Entries.data(), Map, static_cast<size_t>(Count) * sizeof(TGIFColor));
    EntryCount = Count;
    Changed();
}

void TGIFColorMap::ImportPalette(const TPalette& Palette) {
    Clear();
    // Only the first 256 palette entries are taken, and the palette flags are not kept.
    const int count = static_cast<int>(std::min<size_t>(Palette.size(), 256));
    if (count == 0) return;
    SetCapacity(count);
    for (int i = 0; i < count; ++i) {
        const TPaletteEntry& entry = Palette[static_cast<size_t>(i)];
        Entries[static_cast<size_t>(i)] = TGIFColor{entry.peRed, entry.peGreen, entry.peBlue};
    }
    EntryCount = count;
    Changed();
}

void TGIFColorMap::ImportDIBColors(const TBitmap& Bitmap) {
    const std::vector<TRGBQuad>& table = Bitmap.ColorTable();
    ImportColorTable(table.data(), static_cast<int>(std::min<size_t>(table.size(), 256)));
}

void TGIFColorMap::ImportColorTable(const TRGBQuad* Table, int Count) {
    Clear();
    if (Count <= 0) return;
    if (Count > 256) Count = 256;
    SetCapacity(Count);
    for (int i = 0; i < Count; ++i)
        Entries[static_cast<size_t>(i)] =
            TGIFColor{Table[i].rgbRed, Table[i].rgbGreen, Table[i].rgbBlue};
    EntryCount = Count;
    Changed();
}

void TGIFColorMap::SaveToStream(TStream& Stream) const {
    if (EntryCount == 0) return;
    // The buffer starts zeroed, so the padding entries are written as black.
    uint8_t table[256 * 3] = {};
    for (int i = 0; i < EntryCount; ++i) {
        const TGIFColor& entry = Entries[static_cast<size_t>(i)];
        table[i * 3] = entry.Red;
        table[i * 3 + 1] = entry.Green;
        table[i * 3 + 2] = entry.Blue;
    }
    // The written size is 2 to the power GetBitsPerPixel() entries of 3 bytes. If it gives 3 for 5
    // colours, for example, 24 bytes go out and the last 9 are zero.
    Stream.WriteBuffer(table, (int64_t{1} << GetBitsPerPixel()) * 3);
}

// Warnings reach the document only through a header that has an owning image.
void TGIFGlobalColorMap::Warning(TGIFSeverity Severity, const std::string& Message) {
    if (OwnerHeader != nullptr && OwnerHeader->OwnerImage != nullptr)
        OwnerHeader->OwnerImage->Warning(this, Severity, Message);
}

void TGIFGlobalColorMap::Changed() {
    if (OwnerHeader != nullptr && OwnerHeader->OwnerImage != nullptr)
        OwnerHeader->OwnerImage->CachedPalette.reset();
}

void TGIFLocalColorMap::Warning(TGIFSeverity Severity, const std::string& Message) {
    if (OwnerFrame != nullptr && OwnerFrame->OwnerImage != nullptr)
        OwnerFrame->OwnerImage->Warning(this, Severity, Message);
}

void TGIFLocalColorMap::Changed() {
    // A local table's change drops its frame's cached palette.
    if (OwnerFrame != nullptr) OwnerFrame->CachedPalette.reset();
}
