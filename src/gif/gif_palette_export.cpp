/*
 * Converts a GIF colour table into a platform palette in table order, one entry per colour.
 */
#include "gif/gif_palette_export.h"

TPalette ExportColorMap(const TGIFColorMap& Map) {
    TPalette palette;
    palette.reserve(static_cast<size_t>(Map.GetCount()));
    for (int i = 0; i < Map.GetCount(); ++i) {
        const TGIFColor& entry = Map.Entries[static_cast<size_t>(i)];
        palette.push_back(TPaletteEntry{entry.Red, entry.Green, entry.Blue, PC_NOCOLLAPSE});
    }
    return palette;
}
