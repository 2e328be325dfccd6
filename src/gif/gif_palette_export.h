#pragma once

#include "gif/gif_color_map.h"
#include "platform/imaging/palettes.h"

// A palette of the table's colours, one entry each, every entry marked PC_NOCOLLAPSE.
TPalette ExportColorMap(const TGIFColorMap& Map);
