#pragma once

#include <cstdint>
#include <vector>

#include "platform/avifile/avi_types.h"

// The indexes of an AVI file: idx1 of AVI 1.0, and the OpenDML standard indexes (one
// "ixNN" chunk a stream and RIFF list) with the super index ("indx") in each stream's
// header list that points at them.

// A chunk in the file: Offset is where its id starts.
struct TIndexedChunk {
    FOURCC Id;
    bool KeyFrame;
    uint64_t Offset;
    uint32_t Size;
};

struct TSuperIndexEntry {
    uint64_t Offset;   // of the standard index chunk's id
    uint32_t Size;     // of the standard index chunk, its id and size included
    uint32_t Duration; // the stream's samples (frames for video) its chunks hold
};

constexpr uint32_t StandardIndexHeaderBytes = 8 + 24;
constexpr uint32_t StandardIndexEntryBytes = 8;
constexpr uint32_t SuperIndexHeaderBytes = 8 + 24;
constexpr uint32_t SuperIndexEntryBytes = 16;
constexpr uint32_t OldIndexEntryBytes = 16;

// The whole idx1 chunk; offsets count from Movi, the position of the "movi" list's kind.
std::vector<uint8_t> OldIndexChunk(const std::vector<TIndexedChunk>& Chunks, uint64_t Movi);
// The whole "ixNN" chunk of one stream's chunks, whose offsets all lie within 4 GiB
// after Base.
std::vector<uint8_t> StandardIndexChunk(FOURCC IndexId, FOURCC ChunkId, uint64_t Base,
                                        const std::vector<TIndexedChunk>& Chunks);
// The body of the "indx" chunk.
std::vector<uint8_t> SuperIndexBody(FOURCC ChunkId, const std::vector<TSuperIndexEntry>& Entries);
