#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// An AVI file as an independent reader finds it, every index checked against the chunks
// it points at.
struct CheckedAvi {
    struct Chunk {
        std::string id;
        Bytes data;
        bool keyFrame = true; // as the index says
        uint64_t offset = 0;  // of its id in the file
    };
    std::vector<std::string> listKinds;      // "AVI ", then "AVIX" for each further RIFF list
    std::vector<uint64_t> listOffsets;       // where each RIFF list starts
    std::vector<uint64_t> listBytes;         // each RIFF list's whole size
    std::vector<size_t> listChunks;          // the media chunks in each list's "movi"
    std::vector<Chunk> chunks;               // every media chunk, in file order
    std::vector<std::vector<Chunk>> streams; // each stream's chunks as its index lists them
    bool openDml = false;                    // the streams carry super indexes
    uint32_t headerFrames = 0;               // avih
    uint32_t extendedFrames = 0;             // odml/dmlh, 0 without
    std::vector<uint32_t> streamLengths;     // strh
};

// Parses the file and checks idx1 and, where the streams have them, the super and standard
// indexes: every entry points at a chunk of its id and size, the key-frame flags of idx1
// and the standard indexes agree, and every media chunk is indexed once. Failures are
// reported through GoogleTest.
CheckedAvi CheckAvi(const Bytes& File);
