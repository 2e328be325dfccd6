#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/classes/stream.h"

// Reads the code stream of one frame's image data, from just after its minimum code size
// byte, and turns it back into colour indices. Codes are taken least significant bit
// first from a buffer of two carry bytes and one data sub-block; the string table and the
// output stack are fixed arrays, so decoding allocates nothing.
class TLZWDecoder {
  public:
    using TWarn = std::function<void(const std::string& Message)>;

    // MinCodeSize must lie in 0..11 (larger sizes leave no room for the table's codes).
    TLZWDecoder(TStream& Stream, int MinCodeSize, TWarn Warn);
    TLZWDecoder(const TLZWDecoder&) = delete;
    TLZWDecoder& operator=(const TLZWDecoder&) = delete;

    // The next code of Width bits, or -1 when the data has run out.
    int TakeCode(int Width);
    // The next pixel value: the first of the next code's string (the rest waits on the
    // output stack), -1 when the data has run out, -2 at the end code.
    int DecodeNext();
    // A value from the output stack, or DecodeNext when the stack is empty.
    int NextIndex() { return StackTop < StackEnd ? *StackTop++ : DecodeNext(); }

    // Fills Count pixels through NextIndex, keeping the low byte of each value. Returns
    // false as soon as a negative value stops the filling; the pixels not reached keep
    // what they held.
    bool Fill(uint8_t* Pixels, int Count);

    // Reads the remaining data sub-blocks up to and including the zero-length one, unless
    // it has been read already. No code is taken afterwards.
    void SkipToTerminator();

  private:
    static constexpr int TableSize = 4096;
    static constexpr int StackSize = 8192;
    // Two carry bytes, one sub-block and slack for the three-byte read at the end.
    static constexpr int BufferSize = 2 + 255 + 4;

    void ResetTable();
    bool ReadSubBlock();
    void Push(int Value) { *--StackTop = static_cast<uint8_t>(Value); }

    TStream& Stream;
    TWarn Warn;

    int MinCodeSize;
    int ClearCode;
    int EndCode;
    int CodeSize = 0;
    int NextFree = 0;
    int WidthLimit = 0;

    int FirstCode = 0;
    int PreviousCode = 0;

    bool StartPending = true;
    bool TerminatorSeen = false;
    bool DataEnded = false;
    bool Finished = false;

    int BitPosition = 0;
    int BitLimit = 0;
    int ValidBytes = 2;
    uint8_t Buffer[BufferSize] = {};

    int32_t Prefix[TableSize];
    int32_t Suffix[TableSize];
    // The values of a decoded string, pushed last first from the end downwards, so that
    // the string lies in order from StackTop to StackEnd. Only the low byte of a value is
    // ever used, so a byte holds it.
    uint8_t Stack[StackSize];
    uint8_t* const StackEnd = Stack + StackSize;
    uint8_t* StackTop = StackEnd;
};
