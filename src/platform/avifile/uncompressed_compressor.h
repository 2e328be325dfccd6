#pragma once

#include <memory>

#include "platform/avifile/video_compressor.h"

// Uncompressed frames ("DIB "): the chunks are the frame bits as they come.
std::unique_ptr<TVideoCompressor> MakeUncompressedCompressor();
