/*
 * Always answers 24, a true-colour depth.
 */
#include "platform/graphics/screen.h"

int ScreenBitsPerPixel() {
    return 24;
}
