#pragma once

// The colour depth of the screen pictures would be shown on, in bits per pixel. There is
// no screen here: the answer is that of a true-colour one.
int ScreenBitsPerPixel();
