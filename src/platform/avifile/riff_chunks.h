#pragma once

#include <cstdint>
#include <vector>

#include "platform/avifile/avi_types.h"

// Building RIFF chunks and lists in memory, little-endian.
void PutFourCC(std::vector<uint8_t>& Out, const char* Code);
// A chunk: id, size, body and the pad byte of an odd size.
void PutChunk(std::vector<uint8_t>& Out, const char* Id, const std::vector<uint8_t>& Body);
// A list: "LIST", size, kind and body.
void PutList(std::vector<uint8_t>& Out, const char* Kind, const std::vector<uint8_t>& Body);
void PutLE64(std::vector<uint8_t>& Out, uint64_t Value);
// The id of stream Stream's chunks or index: two digits, then Kind ("db", "dc", "wb", or
// "ix" in front: "ix00").
FOURCC StreamChunkId(int Stream, const char* Kind);
FOURCC StreamIndexId(int Stream);
