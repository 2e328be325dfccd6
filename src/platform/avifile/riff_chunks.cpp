/*
 * Appends RIFF pieces to a byte vector: four-character codes, sized chunks, LIST wrappers and
 * 64-bit numbers, all little-endian through PutLE32. The stream id helpers build the two-digit
 * codes that tag each stream's chunks and index.
 */
#include "platform/avifile/riff_chunks.h"

#include "platform/avifile/bitmap_format.h"

void PutFourCC(std::vector<uint8_t>& Out, const char* Code) {
    PutLE32(Out, MakeFourCC(Code[0], Code[1], Code[2], Code[3]));
}

void PutChunk(std::vector<uint8_t>& Out, const char* Id, const std::vector<uint8_t>& Body) {
    PutFourCC(Out, Id);
    PutLE32(Out, static_cast<uint32_t>(Body.size()));
    Out.insert(Out.end(), Body.begin(), Body.end());
    // RIFF keeps chunks at even offsets, so a 5-byte body records size 5 but takes 6 bytes. The
    // pad byte is not counted in the size.
    if (Body.size() % 2 != 0) Out.push_back(0);
}

void PutList(std::vector<uint8_t>& Out, const char* Kind, const std::vector<uint8_t>& Body) {
    PutFourCC(Out, "LIST");
    // The size covers the kind code as well as the body, hence the added 4.
    PutLE32(Out, static_cast<uint32_t>(Body.size() + 4));
    PutFourCC(Out, Kind);
    Out.insert(Out.end(), Body.begin(), Body.end());
}

void PutLE64(std::vector<uint8_t>& Out, uint64_t Value) {
    // Low half first, so the value reads back as one little-endian 64-bit number.
    PutLE32(Out, static_cast<uint32_t>(Value));
    PutLE32(Out, static_cast<uint32_t>(Value >> 32));
}

FOURCC StreamChunkId(int Stream, const char* Kind) {
    // Stream 3 with kind "dc" gives the codes '0', '3', 'd', 'c'.
    return MakeFourCC(static_cast<char>('0' + Stream / 10), static_cast<char>('0' + Stream % 10),
                      Kind[0], Kind[1]);
}

FOURCC StreamIndexId(int Stream) {
    return MakeFourCC('i', 'x', static_cast<char>('0' + Stream / 10),
                      static_cast<char>('0' + Stream % 10));
}
