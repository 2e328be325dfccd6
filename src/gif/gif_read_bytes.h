#pragma once

#include <cstdint>

#include "gif/color/color_types.h"
#include "platform/classes/little_endian.h"
#include "platform/classes/stream.h"

// One byte from the stream; false at its end.
inline bool ReadByte(TStream& Stream, uint8_t& Value) {
    return Stream.Read(&Value, 1) == 1;
}

// Exactly Count bytes, or GIFException "Premature end of data".
inline void ReadExactly(TStream& Stream, void* Buffer, int64_t Count) {
    if (Count > 0 && Stream.Read(Buffer, Count) != Count)
        throw GIFException("Premature end of data");
}

// A little-endian 16- or 32-bit number from a byte buffer, as a GIF file stores numbers.
inline uint16_t GetWord(const uint8_t* In) {
    return GetLE16(In);
}

inline uint32_t GetLong(const uint8_t* In) {
    return GetLE32(In);
}
