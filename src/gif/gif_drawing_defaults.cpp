/*
 * Gives the drawing settings their start-up values, two of them taken from the screen's colour
 * depth.
 */
#include "gif/gif_drawing_defaults.h"

#include "platform/graphics/screen.h"

bool PaletteDevice = ScreenBitsPerPixel() <= 8;
// PaletteDevice is defined just above in this file, so it already holds its value when this line
// runs.
bool DoAutoDither = PaletteDevice;
bool GIFImageRenderOnLoad = false;
