/*
 * Parses RIFF files held in memory into a tree of RiffChunk values for tests to inspect. ParseRiff
 * takes a single top-level RIFF list that must fill the file exactly, and ParseRiffLists takes
 * several in a row. Both hand the list bodies to ParseChildren, which recurses into LIST chunks.
 * FindChunk then walks the finished tree by names.
 */
#include "support/riff_reader.h"

#include <stdexcept>

namespace {

std::string Id(const std::vector<uint8_t>& file, uint64_t at) {
    return std::string(reinterpret_cast<const char*>(file.data() + at), 4);
}

void ParseChildren(const std::vector<uint8_t>& file, uint64_t begin, uint64_t end,
                   RiffChunk& parent) {
    // The loop needs a whole 8-byte header. Fewer trailing bytes before end are ignored.
    for (uint64_t at = begin; at + 8 <= end;) {
        RiffChunk chunk;
        chunk.id = Id(file, at);
        chunk.offset = at;
        const uint64_t size = Le32(file, at + 4);
        // The size comes from the file, so it is checked against the parent's end before use.
        // uint64_t keeps the sum from wrapping.
        if (at + 8 + size > end)
            throw std::runtime_error("chunk " + chunk.id + " runs past its parent");
        if (chunk.id == "LIST") {
            // A LIST body starts with its 4-byte kind, so its children begin 12 bytes in and end
            // where its size ends. Its data stays empty.
            chunk.kind = Id(file, at + 8);
            ParseChildren(file, at + 12, at + 8 + size, chunk);
        } else {
            chunk.data.assign(file.begin() + static_cast<long>(at + 8),
                              file.begin() + static_cast<long>(at + 8 + size));
        }
        parent.children.push_back(std::move(chunk));
        // An odd size is followed by one pad byte. A 5-byte chunk at 12 puts the next one at 12 +
        // 8 + 5 + 1 = 26.
        at += 8 + size + (size % 2);
    }
}

} // namespace

uint32_t Le32(const std::vector<uint8_t>& data, size_t at) {
    // The bytes are little-endian: 01 02 03 04 give 0x04030201. The top byte is cast to uint32_t
    // first, so the shift by 24 never reaches an int's sign bit.
    return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
           (static_cast<uint32_t>(data[at + 3]) << 24);
}

uint16_t Le16(const std::vector<uint8_t>& data, size_t at) {
    return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

RiffChunk ParseRiff(const std::vector<uint8_t>& file) {
    if (file.size() < 12 || Id(file, 0) != "RIFF") throw std::runtime_error("not a RIFF file");
    RiffChunk root;
    root.id = "RIFF";
    root.kind = Id(file, 8);
    const uint64_t size = Le32(file, 4);
    // The stated size plus the 8-byte header must equal the file size exactly, so no trailing byte
    // or pad is allowed.
    if (8 + size != file.size()) throw std::runtime_error("RIFF size does not match the file");
    ParseChildren(file, 12, 8 + size, root);
    return root;
}

std::vector<RiffChunk> ParseRiffLists(const std::vector<uint8_t>& file) {
    std::vector<RiffChunk> lists;
    // Each list must start right after the previous one and its pad byte, or the RIFF check at the
    // next position fails.
    for (uint64_t at = 0; at < file.size();) {
        if (at + 12 > file.size() || Id(file, at) != "RIFF")
            throw std::runtime_error("no RIFF list at " + std::to_string(at));
        RiffChunk list;
        list.id = "RIFF";
        list.kind = Id(file, at + 8);
        list.offset = at;
        const uint64_t size = Le32(file, at + 4);
        if (at + 8 + size > file.size()) throw std::runtime_error("RIFF list runs past the file");
        ParseChildren(file, at + 12, at + 8 + size, list);
        lists.push_back(std::move(list));
        at += 8 + size + (size % 2);
    }
    return lists;
}

const RiffChunk* FindChunk(const RiffChunk& root, const std::vector<std::string>& path) {
    const RiffChunk* at = &root;
    for (const std::string& name : path) {
        const RiffChunk* next = nullptr;
        for (const RiffChunk& child : at->children)
            if ((child.id == "LIST" ? child.kind : child.id) == name) {
                next = &child;
                break;
            }
        if (next == nullptr) return nullptr;
        at = next;
    }
    return at;
}
