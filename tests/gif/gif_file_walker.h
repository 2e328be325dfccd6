#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif_test_support.h"

namespace giftest {

// One image of a GIF file as the bytes say it, with the graphic control extension and
// the other extension labels met since the image before.
struct WalkedFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    uint8_t Packed = 0;
    Bytes LocalTable; // red, green, blue triples as written
    int MinCodeSize = 0;
    Bytes Pixels; // decoded indices, in the order stored
    bool SawEnd = false;
    bool HasControl = false;
    uint8_t ControlPacked = 0;
    uint16_t Delay = 0;
    uint8_t TransparentIndex = 0;
    std::vector<uint8_t> Extensions; // labels, in order

    int Disposal() const { return ControlPacked >> 2 & 7; }
    bool Transparent() const { return (ControlPacked & 1) != 0; }
};

// A GIF file taken apart block by block, without any code of the library that wrote it.
struct WalkedGIF {
    std::string Version; // "87a" or "89a"
    int ScreenWidth = 0, ScreenHeight = 0;
    uint8_t Packed = 0;
    uint8_t Background = 0;
    uint8_t Aspect = 0;
    Bytes GlobalTable; // red, green, blue triples as written (padded to a power of two)
    bool HasLoop = false;
    bool LoopFirst = false; // the loop extension is the first block after the header
    int LoopCount = -1;
    std::vector<WalkedFrame> Frames;
    bool Trailer = false;
    std::string Error; // what is wrong with the file; empty when it is sound

    bool GlobalSorted() const { return (Packed & 0x08) != 0; }
    int GlobalEntries() const { return static_cast<int>(GlobalTable.size() / 3); }
};

WalkedGIF WalkGIF(const Bytes& File);

} // namespace giftest
