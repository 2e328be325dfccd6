#include "platform/imaging/png_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "platform/imaging/decode_limits.h"
#include "platform/imaging/graphic_errors.h"

namespace {

// A chunk of ancillary data (text, profiles) larger than this is refused by libpng.
constexpr png_alloc_size_t MaxChunkBytes = 8 << 20;

struct TInput {
    const uint8_t* Data;
    size_t Size;
    size_t Position;
};

struct TErrors {
    char Message[200] = "damaged file";
};

void ReadInput(png_structp png, png_bytep target, size_t count) {
    auto* input = static_cast<TInput*>(png_get_io_ptr(png));
    if (count > input->Size - input->Position) png_error(png, "the file ends too early");
    std::memcpy(target, input->Data + input->Position, count);
    input->Position += count;
}

void OnError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<TErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->Message, sizeof errors->Message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Plain blending of the stored values, as viewers show a picture over a white page.
void CompositeRowOntoWhite(const uint8_t* bgra, uint8_t* bgr, int width) {
    for (int x = 0; x < width; ++x, bgra += 4, bgr += 3) {
        const unsigned a = bgra[3];
        for (int c = 0; c < 3; ++c)
            bgr[c] = static_cast<uint8_t>((bgra[c] * a + 255 * (255 - a) + 127) / 255);
    }
}

// The bytes of compressed pixel data in a PNG file: the lengths of its IDAT chunks, as far
// as the file holds them.
uint64_t CompressedPixelBytes(const uint8_t* data, size_t size) {
    uint64_t total = 0;
    for (size_t at = 8; at + 8 <= size;) {
        const uint64_t length =
            (uint64_t{data[at]} << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3];
        const uint64_t present = std::min<uint64_t>(length, size - at - 8);
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) total += present;
        if (present < length) break;
        at += 8 + length + 4;
    }
    return total;
}

// Deflate turns at most 1032 bytes into one (a match of 258 bytes for every two bits), so
// pixel data needs at least its unfiltered size / 1032 compressed. A file with less is cut
// off or lies about its size, and is refused before its picture is allocated.
constexpr uint64_t MostDeflateRatio = 1032;

// Runs libpng; its error path leaves through longjmp, so everything to release lives in
// the caller. Samples come out as stored (no gamma change), 16-bit ones scaled to 8.
bool Decode(png_structp png, png_infop info, TErrors& errors, TDIBImage& image,
            std::vector<uint8_t>& rowBuffer, TDIBImage& work, bool keep, uint64_t compressed) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_chunk_malloc_max(png, MaxChunkBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info),
                      height = png_get_image_height(png, info);
    CheckDecodeSize("PNG", width, height, 32);
    const uint64_t storedRow =
        (static_cast<uint64_t>(width) * png_get_channels(png, info) * png_get_bit_depth(png, info) +
         7) /
        8;
    if (compressed * MostDeflateRatio < (storedRow + 1) * height) {
        std::snprintf(errors.Message, sizeof errors.Message,
                      "the file is too short for a picture of %u x %u pixels",
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        return false;
    }
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        std::snprintf(errors.Message, sizeof errors.Message, "unexpected pixel layout");
        return false;
    }
    image.Allocate(static_cast<int>(width), static_cast<int>(height), keep ? pf32bit : pf24bit);
    if (passes == 1) {
        // Row by row: composited rows go through a buffer of one row.
        if (!keep) rowBuffer.resize(static_cast<size_t>(width) * 4);
        for (png_uint_32 y = 0; y < height; ++y) {
            uint8_t* row = image.Row(static_cast<int>(y));
            png_read_row(png, keep ? row : rowBuffer.data(), nullptr);
            if (!keep) CompositeRowOntoWhite(rowBuffer.data(), row, static_cast<int>(width));
        }
    } else {
        // Interlaced passes revisit rows, so all rows are kept at 32 bits until the end.
        if (!keep) work.Allocate(static_cast<int>(width), static_cast<int>(height), pf32bit);
        TDIBImage& target = keep ? image : work;
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, target.Row(static_cast<int>(y)), nullptr);
        if (!keep)
            for (png_uint_32 y = 0; y < height; ++y)
                CompositeRowOntoWhite(work.Row(static_cast<int>(y)), image.Row(static_cast<int>(y)),
                                      static_cast<int>(width));
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool IsPNG(const uint8_t* Data, size_t Size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return Size >= 8 && std::memcmp(Data, signature, 8) == 0;
}

TDIBImage ReadPNG(const uint8_t* Data, size_t Size, TPNGAlpha Alpha) {
    if (!IsPNG(Data, Size)) throw EInvalidGraphic("Invalid PNG picture: not a PNG file");
    TErrors errors;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, OnError, OnWarning);
    if (png == nullptr) throw EOutOfMemory("Out of memory");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw EOutOfMemory("Out of memory");
    }
    TInput input{Data, Size, 0};
    png_set_read_fn(png, &input, ReadInput);

    TDIBImage image, work;
    std::vector<uint8_t> rowBuffer;
    bool done = false;
    try {
        done = Decode(png, info, errors, image, rowBuffer, work, Alpha == TPNGAlpha::Keep,
                      CompressedPixelBytes(Data, Size));
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!done) throw EInvalidGraphic(std::string("Invalid PNG picture: ") + errors.Message);
    return image;
}
