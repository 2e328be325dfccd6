/*
 * Decides whether a file starts like a picture this tool reads. It reads at most 44 bytes and
 * compares them with fixed starts and two header checks. Each test first makes sure enough bytes
 * were read, so a short file can only match kinds whose headers fit in what it holds. A file that
 * cannot be opened or read gives false instead of an exception.
 */
#include <cstdint>
#include <cstring>

#include "frames/picture_file.h"
#include "platform/classes/exception.h"
#include "platform/classes/little_endian.h"
#include "platform/classes/stream.h"
#include "platform/imaging/png_reader.h"

namespace {

constexpr int HeadSize = 44; // up to an EMF header's signature

bool IsBitmapHeader(const uint8_t* head, int64_t got) {
    if (got < 18 || std::memcmp(head, "BM", 2) != 0) return false;
    for (const uint32_t size : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (GetLE32(head + 14) == size) return true;
    return false;
}

// Needs 22 bytes. With a count of 1, the 32-bit value at 18 must be at least 6 + 16 = 22, and with
// a count of 2 at least 38.
bool IsIconHeader(const uint8_t* head, int64_t got) {
    if (got < 22 || GetLE16(head) != 0 || (GetLE16(head + 2) != 1 && GetLE16(head + 2) != 2))
        return false;
    const uint32_t count = GetLE16(head + 4);
    return count > 0 && head[9] == 0 && GetLE32(head + 14) > 0 &&
           GetLE32(head + 18) >= 6 + 16 * count;
}

} // namespace

bool HoldsAPicture(const char* FileName) {
    uint8_t head[HeadSize] = {};
    int64_t got = 0;
    try {
        TFileStream file(FileName, fmOpenRead);
        got = file.Read(head, HeadSize);
    } catch (const EStreamError&) {
        return false;
    }
    const auto starts = [&](const char* bytes, int count) {
        return got >= count && std::memcmp(head, bytes, static_cast<size_t>(count)) == 0;
    };
    return starts("\xFF\xD8\xFF", 3) || (got >= 8 && IsPNG(head, static_cast<size_t>(got))) ||
           starts("GIF87a", 6) || starts("GIF89a", 6) || IsBitmapHeader(head, got) ||
           IsIconHeader(head, got) || starts("\xD7\xCD\xC6\x9A\x00\x00", 6) ||
           starts("\x01\x00\x09\x00\x00\x03", 6) ||
           (starts("\x01\x00\x00\x00", 4) && got >= 44 && std::memcmp(head + 40, " EMF", 4) == 0);
}
