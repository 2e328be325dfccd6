/*
 * Reads and appends little-endian 16- and 32-bit integers, low byte first. The 32-bit forms are
 * built from two 16-bit halves.
 */
#pragma once

#include <cstdint>
#include <vector>

// Little-endian numbers, as the picture, metafile and RIFF formats store them.
inline uint16_t GetLE16(const uint8_t* p) {
    // The bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetLE32(const uint8_t* p) {
    return GetLE16(p) | (static_cast<uint32_t>(GetLE16(p + 2)) << 16);
}

inline void PutLE16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutLE32(std::vector<uint8_t>& out, uint32_t value) {
    // Low half first: 0x12345678 appends 78 56 34 12.
    PutLE16(out, static_cast<uint16_t>(value));
    PutLE16(out, static_cast<uint16_t>(value >> 16));
}
