#pragma once

// Process-wide drawing settings of GIF documents.
// True when the screen shows at most 256 colours: set once at start-up from its depth.
extern bool PaletteDevice;
// Whether documents that dither automatically (goAutoDither) dither: as PaletteDevice.
extern bool DoAutoDither;
// Renders every frame's bitmap as soon as the frame has been read. Off.
extern bool GIFImageRenderOnLoad;
