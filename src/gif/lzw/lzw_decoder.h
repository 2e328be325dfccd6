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
    int TakeCode(int Width) {
        if (StartPending) {
            StartPending = false;
            return ClearCode;
        }
        if (BitPosition + Width >= BitLimit && !Refill(Width)) return -1;
        const uint8_t* at = Buffer + (BitPosition >> 3);
        const uint32_t bits =
            at[0] | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16);
        const int code = static_cast<int>((bits >> (BitPosition & 7)) & ((1u << Width) - 1));
        BitPosition += Width;
        return code;
    }
    // The next pixel value: the first of the next code's string (the rest waits on the
    // output stack), -1 when the data has run out, -2 at the end code.
    int DecodeNext();
    // A value from the output stack, or DecodeNext when the stack is empty.
    int NextIndex() { return StackTop < StackEnd ? *StackTop++ : DecodeNext(); }

    // Fills Count pixels through NextIndex, keeping the low byte of each value. Returns
    // false as soon as a negative value stops the filling; the pixels not reached keep
    // what they held.
    bool Fill(uint8_t* Pixels, int Count);
    // The same for all the pixels of a frame at once, one after another in the order they
    // are decoded, on a decoder that has decoded nothing yet. A string that is already
    // among the pixels is copied from there instead of being walked.
    bool FillFrame(uint8_t* Pixels, int Count);

    // Reads the remaining data sub-blocks up to and including the zero-length one, unless
    // it has been read already. No code is taken afterwards.
    void SkipToTerminator();

  private:
    static constexpr int TableSize = 4096;
    static constexpr int StackSize = 8192;
    // Two carry bytes, one sub-block and slack for the three-byte read at the end.
    static constexpr int BufferSize = 2 + 255 + 4;

    void ResetTable();
    // Makes sure a code of Width bits lies in the buffer; false when none is left.
    bool Refill(int Width);
    bool ReadSubBlock();
    // Decodes the next code onto the empty output stack (its whole string, or the one
    // value after a clear code); -1 or -2 as DecodeNext.
    int DecodeString() { return DecodeCode(TakeCode(CodeSize)); }
    // The same for a code already taken.
    int DecodeCode(int Code);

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

    // Each entry's prefix code in the low 16 bits and its suffix above. A suffix is always
    // the first value of a string, and only its low byte ever reaches a pixel, so a byte
    // holds it; a prefix, a code read earlier, lies below 4096.
    uint32_t Entries[TableSize];
    // For FillFrame: where among the pixels an entry's string was written, and its length;
    // a length of 0 when it must be walked (its chain went through an entry not defined
    // yet, which may still change). Only entries from the clear code + 2 on are kept.
    int32_t StringStart[TableSize];
    int32_t StringLength[TableSize];
    // The values of a decoded string, pushed last first from the end downwards, so that
    // the string lies in order from StackTop to StackEnd. Only the low byte of a value is
    // ever used, so a byte holds it.
    uint8_t Stack[StackSize];
    uint8_t* const StackEnd = Stack + StackSize;
    uint8_t* StackTop = StackEnd;
};
