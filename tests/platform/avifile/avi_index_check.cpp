/*
 * Parses an AVI file's RIFF lists on its own, rebuilds the media chunks and each stream's chunk
 * list from the indexes, and reports each mismatch through GoogleTest. A first pass collects the
 * media chunks of every list's movi by the offset of their id, keeping the chunks named ix apart
 * as standard indexes. The header counts then come from the first list, the idx1 entries are
 * matched to the first list's chunks and their key-frame flags are recorded, and each stream
 * header is followed from its super index to the standard indexes to the chunks, or, without a
 * super index, to the chunks that carry its number. The offset maps and the indexed flags link
 * these passes, and a final pass requires every media chunk to have been indexed.
 */
#include "avi_index_check.h"

#include <gtest/gtest.h>

#include <map>

#include "support/riff_reader.h"

namespace {

// The low 32 bits come first, as in the file's little-endian layout.
uint64_t Le64(const Bytes& data, size_t at) {
    return Le32(data, at) | (static_cast<uint64_t>(Le32(data, at + 4)) << 32);
}

// The four bytes at at, such as a chunk id inside index data.
std::string Id(const Bytes& data, size_t at) {
    return std::string(data.begin() + static_cast<long>(at),
                       data.begin() + static_cast<long>(at) + 4);
}

// list is the number of the RIFF list, with 0 for the first.
struct Located {
    size_t index; // in CheckedAvi::chunks
    size_t list;
};

} // namespace

CheckedAvi CheckAvi(const Bytes& file) {
    CheckedAvi avi;
    std::vector<RiffChunk> lists;
    // A parse error is reported and an empty result is returned, so callers see no chunks.
    try {
        lists = ParseRiffLists(file);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return avi;
    }
    if (lists.empty()) {
        ADD_FAILURE() << "no RIFF list";
        return avi;
    }
    std::map<uint64_t, Located> byOffset; // media chunks by the offset of their id
    std::map<uint64_t, const RiffChunk*> indexChunks;
    std::vector<std::pair<uint64_t, uint64_t>> listRanges;
    std::vector<uint64_t> offsets; // of each media chunk
    for (size_t l = 0; l < lists.size(); ++l) {
        const RiffChunk& list = lists[l];
        avi.listKinds.push_back(list.kind);
        EXPECT_EQ(list.kind, l == 0 ? "AVI " : "AVIX") << "RIFF list " << l;
        // The size field counts the bytes after the 8-byte id and size, so a value of 1000 gives a
        // list of 1008 bytes.
        const uint64_t bytes = 8 + Le32(file, list.offset + 4);
        avi.listBytes.push_back(bytes);
        avi.listOffsets.push_back(list.offset);
        listRanges.emplace_back(list.offset, list.offset + bytes);
        const RiffChunk* movi = FindChunk(list, {"movi"});
        if (movi == nullptr) {
            ADD_FAILURE() << "no movi in RIFF list " << l;
            continue;
        }
        size_t count = 0;
        for (const RiffChunk& c : movi->children) {
            // Chunks whose id starts with ix are standard indexes; they are kept by offset for the
            // super indexes and are not counted as media.
            if (c.id.rfind("ix", 0) == 0) {
                indexChunks[c.offset] = &c;
                continue;
            }
            // index is the position the chunk is about to take in avi.chunks, so byOffset leads
            // from a file offset to its chunk.
            byOffset[c.offset] = Located{avi.chunks.size(), l};
            offsets.push_back(c.offset);
            avi.chunks.push_back({c.id, c.data, true, c.offset});
            ++count;
        }
        avi.listChunks.push_back(count);
    }

    const RiffChunk& first = lists[0];
    const RiffChunk* avih = FindChunk(first, {"hdrl", "avih"});
    // The avih value at byte 16 is the frame count.
    if (avih != nullptr) avi.headerFrames = Le32(avih->data, 16);
    const RiffChunk* dmlh = FindChunk(first, {"hdrl", "odml", "dmlh"});
    if (dmlh != nullptr) {
        EXPECT_EQ(dmlh->data.size(), 248u);
        avi.extendedFrames = Le32(dmlh->data, 0);
    }

    // idx1: the chunks of the first list's "movi", in order.
    std::map<uint64_t, bool> oldKeys;
    const RiffChunk* movi = FindChunk(first, {"movi"});
    const RiffChunk* idx1 = FindChunk(first, {"idx1"});
    if (idx1 == nullptr || movi == nullptr) {
        ADD_FAILURE() << "no idx1 in the first RIFF list";
    } else {
        EXPECT_EQ(idx1->data.size() % 16, 0u);
        const size_t entries = idx1->data.size() / 16;
        EXPECT_EQ(entries, avi.listChunks[0]) << "idx1 covers the first list's chunks";
        for (size_t e = 0; e < entries; ++e) {
            // An idx1 entry is 16 bytes: the id at 0, the flags at 4, the offset at 8 and the size
            // at 12; the offset counts from the movi kind, which lies 8 bytes after the list's id,
            // so an offset of 4 names the chunk right after the kind.
            const uint64_t at = movi->offset + 8 + Le32(idx1->data, e * 16 + 8);
            const auto found = byOffset.find(at);
            if (found == byOffset.end() || found->second.list != 0) {
                ADD_FAILURE() << "idx1 entry " << e << " points at no chunk of the first list";
                continue;
            }
            const CheckedAvi::Chunk& chunk = avi.chunks[found->second.index];
            EXPECT_EQ(Id(idx1->data, e * 16), chunk.id) << "idx1 entry " << e;
            EXPECT_EQ(Le32(idx1->data, e * 16 + 12), chunk.data.size()) << "idx1 entry " << e;
            // Flag 0x10 marks a key frame; this is kept to compare with the standard indexes.
            oldKeys[at] = (Le32(idx1->data, e * 16 + 4) & 0x10) != 0;
        }
    }

    // Each stream: its super index, the standard indexes it points at, the chunks they point at.
    const RiffChunk* hdrl = FindChunk(first, {"hdrl"});
    size_t streamNumber = 0;
    std::vector<bool> indexed(avi.chunks.size(), false);
    for (const RiffChunk& strl : hdrl != nullptr ? hdrl->children : std::vector<RiffChunk>{}) {
        if (strl.kind != "strl") continue;
        // The two-digit stream number, such as 03 for stream 3, which starts the id of each of the
        // stream's chunks.
        const std::string prefix = {static_cast<char>('0' + streamNumber / 10),
                                    static_cast<char>('0' + streamNumber % 10)};
        const Bytes& strh = FindChunk(strl, {"strh"})->data;
        // Byte 32 of strh is the stream length and byte 44 the sample size.
        avi.streamLengths.push_back(Le32(strh, 32));
        const uint32_t sampleSize = Le32(strh, 44);
        std::vector<CheckedAvi::Chunk> chunks;
        const RiffChunk* indx = FindChunk(strl, {"indx"});
        if (indx != nullptr) {
            avi.openDml = true;
            const Bytes& s = indx->data;
            // Super index layout: 4 longs per entry, index type 0 at byte 3, entry count at 4,
            // chunk id at 8, and 16-byte entries from byte 24 holding a 64-bit offset, a size and
            // a duration.
            EXPECT_EQ(Le16(s, 0), 4u);
            EXPECT_EQ(s[3], 0x00) << "an index of indexes";
            const uint32_t entries = Le32(s, 4);
            EXPECT_GE(s.size(), 24u + 16u * entries);
            // The bound on the data size keeps reads inside the chunk even when the entry count is
            // too large.
            for (uint32_t e = 0; e < entries && 24 + 16 * (e + 1) <= s.size(); ++e) {
                const uint64_t at = Le64(s, 24 + 16 * e);
                const auto ix = indexChunks.find(at);
                if (ix == indexChunks.end()) {
                    ADD_FAILURE() << "super index entry " << e << " of stream " << streamNumber
                                  << " points at no standard index";
                    continue;
                }
                const Bytes& t = ix->second->data;
                // The size in the super index covers the whole ix chunk, including its 8-byte
                // header.
                EXPECT_EQ(Le32(s, 24 + 16 * e + 8), 8 + t.size()) << "size of ix entry " << e;
                EXPECT_EQ(ix->second->id, "ix" + prefix);
                EXPECT_EQ(Le16(t, 0), 2u);
                EXPECT_EQ(t[3], 0x01) << "an index of chunks";
                EXPECT_EQ(Id(t, 8), Id(s, 8)) << "the same chunk id";
                const uint32_t count = Le32(t, 4);
                // Standard index layout: 2 longs per entry, type 1, count at 4, chunk id at 8, a
                // 64-bit base offset at 12, and 8-byte entries from byte 24.
                EXPECT_EQ(t.size(), 24u + 8u * count);
                const uint64_t base = Le64(t, 12);
                uint64_t samples = 0;
                for (uint32_t k = 0; k < count && 24 + 8 * (k + 1) <= t.size(); ++k) {
                    // Entry offsets are relative to the base and point at chunk data, so 8 is
                    // subtracted to reach the id: base 1000 and offset 20 give data at 1020 and
                    // the id at 1012.
                    const uint64_t chunkAt = base + Le32(t, 24 + 8 * k) - 8;
                    const uint32_t size = Le32(t, 28 + 8 * k);
                    const auto found = byOffset.find(chunkAt);
                    if (found == byOffset.end()) {
                        ADD_FAILURE() << "standard index entry points at no chunk";
                        continue;
                    }
                    // The index lies in the RIFF list of the chunks it points at.
                    const auto range = listRanges[found->second.list];
                    EXPECT_TRUE(at > range.first && at < range.second);
                    CheckedAvi::Chunk chunk = avi.chunks[found->second.index];
                    EXPECT_EQ(chunk.data.size(), size & 0x7FFFFFFF);
                    EXPECT_EQ(chunk.id.substr(0, 2), prefix);
                    // A set top bit marks a frame that is not a key frame; the low 31 bits are the
                    // size.
                    chunk.keyFrame = (size & 0x80000000) == 0;
                    // Only chunks of the first list have idx1 flags; where both indexes cover a
                    // chunk, their flags must agree.
                    if (oldKeys.count(chunkAt) != 0) {
                        EXPECT_EQ(chunk.keyFrame, oldKeys[chunkAt]) << "idx1 and ix agree";
                    }
                    if (indexed[found->second.index]) ADD_FAILURE() << "a chunk indexed twice";
                    indexed[found->second.index] = true;
                    // With a fixed sample size a chunk counts its bytes divided by that size, so
                    // 3200 bytes at 4 bytes a sample count 800; otherwise each chunk counts one,
                    // and the total must equal the entry's duration.
                    samples += sampleSize != 0 ? chunk.data.size() / sampleSize : 1;
                    chunks.push_back(std::move(chunk));
                }
                EXPECT_EQ(Le32(s, 24 + 16 * e + 12), samples) << "duration of ix entry " << e;
            }
        } else {
            // Without a super index the stream takes every chunk with its prefix, in file order,
            // with key flags from idx1; operator[] gives false for a chunk that idx1 does not
            // list.
            for (size_t i = 0; i < avi.chunks.size(); ++i)
                if (avi.chunks[i].id.substr(0, 2) == prefix) {
                    CheckedAvi::Chunk chunk = avi.chunks[i];
                    indexed[i] = true;
                    chunk.keyFrame = oldKeys[offsets[i]];
                    chunks.push_back(std::move(chunk));
                }
        }
        avi.streams.push_back(std::move(chunks));
        ++streamNumber;
    }
    for (size_t i = 0; i < indexed.size(); ++i)
        if (!indexed[i])
            ADD_FAILURE() << "chunk " << i << " (" << avi.chunks[i].id << ") is in no index";
    // An OpenDML file must carry dmlh, and without super indexes only a single RIFF list is
    // accepted.
    if (avi.openDml) {
        EXPECT_NE(dmlh, nullptr) << "an OpenDML file has its extended header";
    } else {
        EXPECT_EQ(lists.size(), 1u) << "further RIFF lists need the super indexes";
    }
    return avi;
}
