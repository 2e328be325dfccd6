/*
 * Checks TYuv420Converter against the BT.601 studio-range formulas computed in doubles. Convert
 * builds a bottom-up bitmap of 8, 24 or 32 bits from top-down rows of colours. It hands the
 * converter the address of the top picture row with a negative stride, and collects separate Y, U
 * and V planes. The tests compare every luma sample and each chroma sample with the formulas,
 * within one or one and a half steps, for plain colours and for 2x2 block means at odd edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/avifile/yuv420_converter.h"

namespace {

// Channels are doubles so a block mean can be fractional when it is passed to the exact formulas.
struct Rgb {
    double r, g, b;
};

// BT.601 in the studio range, in full precision.
double ExactY(Rgb c) {
    // Worked number: white gives 16 + (65.481 + 128.553 + 24.966) = 16 + 219 = 235 and black gives
    // 16, the ends of the studio range checked exactly below.
    return 16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255;
}
double ExactCb(Rgb c) {
    // The Cb coefficients sum to zero (-37.797 - 74.203 + 112 = 0), so any grey, where r = g = b,
    // gives exactly 128; the same holds for Cr.
    return 128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255;
}
double ExactCr(Rgb c) {
    return 128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255;
}

struct Converted {
    int width, height;
    std::vector<uint8_t> y, u, v;
};

// Converts a bitmap of Width x Height given as top-down rows of blue-green-red pixels,
// stored bottom-up the way bitmaps are, in BitCount bits.
Converted Convert(const std::vector<std::vector<Rgb>>& rows, int bitCount) {
    const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows[0].size());
    const int bytes = bitCount / 8;
    // Rows are padded to a multiple of four bytes: width 5 at 24 bits is 15 bytes, rounded to 16.
    const size_t stride = (static_cast<size_t>(width) * bytes + 3) / 4 * 4;
    // The palette is used only at 8 bits; unused entries stay zero.
    std::vector<uint8_t> bits(stride * height), palette(256 * 4, 0);
    int colours = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Top-down row y is stored at row height - 1 - y, the way a bottom-up bitmap keeps it.
            uint8_t* p = bits.data() + (height - 1 - y) * stride + x * bytes;
            const Rgb c = rows[y][x];
            const uint8_t bgr[3] = {static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g),
                                    static_cast<uint8_t>(c.r)};
            if (bitCount == 8) {
                // At 8 bits each pixel gets a palette entry of its own and stores its index, so a
                // picture here can have at most 256 pixels; the largest used is 5x3.
                std::copy(bgr, bgr + 3, palette.begin() + 4 * colours);
                p[0] = static_cast<uint8_t>(colours++);
            } else {
                std::copy(bgr, bgr + 3, p);
                if (bytes == 4) p[3] = 0x55; // the fourth byte means nothing
            }
        }
    Converted out{width, height, {}, {}, {}};
    // Chroma sizes round up, so 5x3 gives 3x2 chroma samples.
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    out.y.assign(static_cast<size_t>(width) * height, 0);
    out.u.assign(static_cast<size_t>(chromaWidth) * chromaHeight, 0);
    out.v.assign(out.u.size(), 0);
    TYuv420Converter converter(width, height, bitCount, palette.data());
    // The last stored row is the picture's top row; with a negative stride the converter reads
    // rows top-down, and writes luma with a pitch of width and chroma with a pitch of chromaWidth.
    converter.Convert(
        bits.data() + (height - 1) * stride, -static_cast<long>(stride),
        {{out.y.data(), out.u.data(), out.v.data()}, {width, chromaWidth, chromaWidth}});
    return out;
}

} // namespace

TEST(Yuv420Converter, PlainColoursAreTheStandardValues) {
    const Rgb colours[] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                           {0, 0, 255},   {128, 128, 128}, {255, 255, 0}, {0, 255, 255},
                           {255, 0, 255}, {12, 200, 77},   {250, 128, 3}};
    for (const Rgb c : colours) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        // A 2x2 picture has a single chroma block, so u[0] and v[0] are its only samples.
        const Converted out = Convert({{c, c}, {c, c}}, 24);
        for (uint8_t y : out.y)
            EXPECT_NEAR(y, ExactY(c), 1.0);
        EXPECT_NEAR(out.u[0], ExactCb(c), 1.0);
        EXPECT_NEAR(out.v[0], ExactCr(c), 1.0);
    }
    const Converted black = Convert({{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}}, 24);
    EXPECT_EQ(black.y[0], 16);
    EXPECT_EQ(black.u[0], 128);
    const Converted white =
        Convert({{{255, 255, 255}, {255, 255, 255}}, {{255, 255, 255}, {255, 255, 255}}}, 24);
    EXPECT_EQ(white.y[0], 235);
    EXPECT_EQ(white.v[0], 128);
}

// The first row of the picture is the first luma row, each chroma sample is the mean of the
// pixels of its block, and a block at an odd right or bottom edge has the pixels there.
TEST(Yuv420Converter, RowsBlocksAndOddEdges) {
    // Odd widths and heights (5x3, 7x2) and a single pixel make edge blocks with fewer than four
    // pixels.
    for (auto [width, height] :
         {std::pair{5, 3}, std::pair{4, 4}, std::pair{1, 1}, std::pair{7, 2}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        std::vector<std::vector<Rgb>> rows(height, std::vector<Rgb>(width));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rows[y][x] = {static_cast<double>((x * 53 + y * 31) % 256),
                              static_cast<double>((x * 17 + y * 90 + 40) % 256),
                              static_cast<double>((x * 101 + y * 7 + 9) % 256)};
        for (int bits : {24, 32, 8}) {
            SCOPED_TRACE(testing::Message() << bits << " bits");
            const Converted out = Convert(rows, bits);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    EXPECT_NEAR(out.y[y * width + x], ExactY(rows[y][x]), 1.0) << x << "," << y;
            const int chromaWidth = (width + 1) / 2;
            for (int by = 0; by < (height + 1) / 2; ++by)
                for (int bx = 0; bx < chromaWidth; ++bx) {
                    Rgb mean{0, 0, 0};
                    int count = 0;
                    // The bounds are clamped to the picture, so an edge block averages only the
                    // pixels it has: at 5x3, block (2,1) covers pixel (4,2) alone and count is 1.
                    for (int y = 2 * by; y < std::min(2 * by + 2, height); ++y)
                        for (int x = 2 * bx; x < std::min(2 * bx + 2, width); ++x, ++count) {
                            mean.r += rows[y][x].r;
                            mean.g += rows[y][x].g;
                            mean.b += rows[y][x].b;
                        }
                    mean = {mean.r / count, mean.g / count, mean.b / count};
                    // The wider tolerance allows for rounding both in the converter's block mean
                    // and in its conversion.
                    EXPECT_NEAR(out.u[by * chromaWidth + bx], ExactCb(mean), 1.5)
                        << bx << "," << by;
                    EXPECT_NEAR(out.v[by * chromaWidth + bx], ExactCr(mean), 1.5)
                        << bx << "," << by;
                }
        }
    }
}
