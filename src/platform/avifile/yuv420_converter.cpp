#include "platform/avifile/yuv420_converter.h"

#include <cstring>

// Hot row loops are built for AVX-512, AVX2 and plain x86-64 and chosen at start-up.
#if defined(__x86_64__)
#define VNTRL_CONVERTER_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define VNTRL_CONVERTER_CLONES
#endif

namespace {

// BT.601 studio range with 8-bit coefficients, the usual integer form:
//   Y  = ((66 R + 129 G + 25 B + 128) >> 8) + 16
//   Cb = ((-38 R - 74 G + 112 B + 128) >> 8) + 128
//   Cr = ((112 R - 94 G - 18 B + 128) >> 8) + 128
// Chroma is taken from the sum of a 2x2 block, so its shift is 10 and its rounding 512.

// Splits a row of blue-green-red pixels into three planes.
VNTRL_CONVERTER_CLONES void SplitRow(const uint8_t* __restrict bgr, int width,
                                     uint8_t* __restrict blue, uint8_t* __restrict green,
                                     uint8_t* __restrict red) {
    for (int x = 0; x < width; ++x) {
        blue[x] = bgr[3 * x];
        green[x] = bgr[3 * x + 1];
        red[x] = bgr[3 * x + 2];
    }
}

VNTRL_CONVERTER_CLONES void LumaRow(const uint8_t* __restrict blue, const uint8_t* __restrict green,
                                    const uint8_t* __restrict red, int width,
                                    uint8_t* __restrict y) {
    for (int x = 0; x < width; ++x) {
        const uint16_t sum =
            static_cast<uint16_t>(66 * red[x] + 129 * green[x] + 25 * blue[x] + 128);
        y[x] = static_cast<uint8_t>((sum >> 8) + 16);
    }
}

// Cb and Cr of the 2x2 blocks of two rows of planes; Pairs blocks of two columns.
VNTRL_CONVERTER_CLONES void ChromaRow(const uint8_t* const upper[3], const uint8_t* const lower[3],
                                      int pairs, uint8_t* __restrict u, uint8_t* __restrict v) {
    const uint8_t* __restrict b0 = upper[0], * __restrict g0 = upper[1], * __restrict r0 = upper[2];
    const uint8_t* __restrict b1 = lower[0], * __restrict g1 = lower[1], * __restrict r1 = lower[2];
    for (int i = 0; i < pairs; ++i) {
        const int32_t b = b0[2 * i] + b0[2 * i + 1] + b1[2 * i] + b1[2 * i + 1];
        const int32_t g = g0[2 * i] + g0[2 * i + 1] + g1[2 * i] + g1[2 * i + 1];
        const int32_t r = r0[2 * i] + r0[2 * i + 1] + r1[2 * i] + r1[2 * i + 1];
        u[i] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
        v[i] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
    }
}

} // namespace

TYuv420Converter::TYuv420Converter(int Width, int Height, int BitCount, const uint8_t* Palette)
    : width_(Width), height_(Height), bitCount_(BitCount) {
    if (BitCount == 8 && Palette != nullptr) std::memcpy(palette_, Palette, sizeof palette_);
    // Planes of two rows, each an even number of pixels wide (an odd last column is doubled).
    const size_t planeWidth = static_cast<size_t>(Width) + 1;
    for (auto& row : planes_)
        for (std::vector<uint8_t>& plane : row)
            plane.resize(planeWidth);
    if (BitCount != 24) bgr_.resize(static_cast<size_t>(Width) * 3);
}

void TYuv420Converter::ToPlanes(const uint8_t* row, int which) {
    const uint8_t* bgr = row;
    if (bitCount_ != 24) {
        uint8_t* out = bgr_.data();
        if (bitCount_ == 32) {
            for (int x = 0; x < width_; ++x, out += 3, row += 4)
                std::memcpy(out, row, 3);
        } else {
            for (int x = 0; x < width_; ++x, out += 3)
                std::memcpy(out, palette_ + 4 * row[x], 3);
        }
        bgr = bgr_.data();
    }
    std::vector<uint8_t>* p = planes_[which];
    SplitRow(bgr, width_, p[0].data(), p[1].data(), p[2].data());
    if (width_ % 2 != 0)
        for (int c = 0; c < 3; ++c)
            p[c][static_cast<size_t>(width_)] = p[c][static_cast<size_t>(width_) - 1];
}

void TYuv420Converter::Convert(const uint8_t* Top, long RowStep, const Planes& Out) {
    const int pairs = (width_ + 1) / 2;
    for (int y = 0; y < height_; y += 2) {
        const bool two = y + 1 < height_;
        ToPlanes(Top + RowStep * y, 0);
        if (two) ToPlanes(Top + RowStep * (y + 1), 1);
        const std::vector<uint8_t>* upper = planes_[0];
        const std::vector<uint8_t>* lower = planes_[two ? 1 : 0];
        const uint8_t* upperPlanes[3] = {upper[0].data(), upper[1].data(), upper[2].data()};
        const uint8_t* lowerPlanes[3] = {lower[0].data(), lower[1].data(), lower[2].data()};
        for (int row = 0; row < (two ? 2 : 1); ++row) {
            const uint8_t* const* p = row == 0 ? upperPlanes : lowerPlanes;
            LumaRow(p[0], p[1], p[2], width_,
                    Out.Data[0] + static_cast<long>(Out.Stride[0]) * (y + row));
        }
        ChromaRow(upperPlanes, lowerPlanes, pairs,
                  Out.Data[1] + static_cast<long>(Out.Stride[1]) * (y / 2),
                  Out.Data[2] + static_cast<long>(Out.Stride[2]) * (y / 2));
    }
}
