/*
 * Serializes AVI index chunks into little-endian byte vectors. The idx1 entries point at chunks
 * relative to the movi list, a standard index lists one stream's chunks relative to a 64-bit base,
 * and a super index body lists the standard indexes.
 */
#include "platform/avifile/avi_indexes.h"

#include "platform/avifile/bitmap_format.h"
#include "platform/avifile/riff_chunks.h"

namespace {

constexpr uint8_t AviIndexOfIndexes = 0x00;
constexpr uint8_t AviIndexOfChunks = 0x01;
constexpr uint32_t DeltaFrame = 0x80000000; // in a standard index entry's size

} // namespace

std::vector<uint8_t> OldIndexChunk(const std::vector<TIndexedChunk>& Chunks, uint64_t Movi) {
    std::vector<uint8_t> out;
    out.reserve(8 + OldIndexEntryBytes * Chunks.size());
    PutFourCC(out, "idx1");
    // The size leaves out the 8 bytes of id and size: 3 chunks give 48.
    PutLE32(out, static_cast<uint32_t>(OldIndexEntryBytes * Chunks.size()));
    for (const TIndexedChunk& c : Chunks) {
        PutLE32(out, c.Id);
        PutLE32(out, c.KeyFrame ? AVIIF_KEYFRAME : 0);
        // For example, a chunk whose id starts at Movi + 4 is recorded at offset 4.
        PutLE32(out, static_cast<uint32_t>(c.Offset - Movi));
        PutLE32(out, c.Size);
    }
    return out;
}

std::vector<uint8_t> StandardIndexChunk(FOURCC IndexId, FOURCC ChunkId, uint64_t Base,
                                        const std::vector<TIndexedChunk>& Chunks) {
    std::vector<uint8_t> out;
    out.reserve(StandardIndexHeaderBytes + StandardIndexEntryBytes * Chunks.size());
    PutLE32(out, IndexId);
    // The size counts the 24 header bytes after the id and size field, plus 8 for each entry.
    PutLE32(out, static_cast<uint32_t>(24 + StandardIndexEntryBytes * Chunks.size()));
    PutLE16(out, 2); // longs an entry
    out.push_back(0);
    out.push_back(AviIndexOfChunks);
    PutLE32(out, static_cast<uint32_t>(Chunks.size()));
    PutLE32(out, ChunkId);
    PutLE64(out, Base);
    PutLE32(out, 0);
    for (const TIndexedChunk& c : Chunks) {
        // For example, a chunk whose id sits at Base + 100 has its data at offset 108.
        PutLE32(out, static_cast<uint32_t>(c.Offset + 8 - Base)); // where the data starts
        // Key frames keep their size as it is, and other frames get the top bit set.
        PutLE32(out, c.Size | (c.KeyFrame ? 0 : DeltaFrame));
    }
    return out;
}

std::vector<uint8_t> SuperIndexBody(FOURCC ChunkId, const std::vector<TSuperIndexEntry>& Entries) {
    std::vector<uint8_t> out;
    PutLE16(out, 4); // longs an entry
    out.push_back(0);
    out.push_back(AviIndexOfIndexes);
    PutLE32(out, static_cast<uint32_t>(Entries.size()));
    PutLE32(out, ChunkId);
    // Three zero longs complete the 24-byte header.
    for (int i = 0; i < 3; ++i)
        PutLE32(out, 0);
    for (const TSuperIndexEntry& e : Entries) {
        PutLE64(out, e.Offset);
        PutLE32(out, e.Size);
        PutLE32(out, e.Duration);
    }
    return out;
}
