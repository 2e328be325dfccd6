#pragma once

#include <cstdint>

class TGIFImage;

// What reading a file may make is held against the decoding limit before it is made: the
// pixels of every frame, and for the frames, extensions and text lines themselves what
// they take in memory, so that no file makes more than the limit however it is built.
// Raises EPictureTooLarge "GIF picture of %d frames is too large to load" when Bytes more
// would pass the limit. Without a document nothing is counted.
void ChargeLoadBytes(TGIFImage* Image, int64_t Bytes);

// What a frame, an extension and a line of text or data block take beyond their bytes.
constexpr int64_t FrameLoadBytes = 512;
constexpr int64_t ExtensionLoadBytes = 256;
constexpr int64_t LineLoadBytes = 64;
