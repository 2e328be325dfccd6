#pragma once

#include <memory>

#include "platform/avifile/video_compressor.h"

// Motion JPEG ("MJPG") on libjpeg: every frame a baseline JPEG picture and a key frame. The
// quality 1 to 10,000 becomes the JPEG quality 1 to 100 (a hundredth, at least 1).
std::unique_ptr<TVideoCompressor> MakeMotionJpegCompressor();

constexpr uint32_t MotionJpegDefaultQuality = 8500;
