#include "gif/lzw/lzw_decoder.h"

#include <algorithm>
#include <cstring>

#include "gif/color/color_types.h"

TLZWDecoder::TLZWDecoder(TStream& Stream, int MinCodeSize, TWarn Warn)
    : Stream(Stream), Warn(std::move(Warn)), MinCodeSize(MinCodeSize), ClearCode(1 << MinCodeSize),
      EndCode(ClearCode + 1) {
    ResetTable();
}

void TLZWDecoder::ResetTable() {
    for (int i = 0; i < ClearCode; ++i) {
        Prefix[i] = 0;
        Suffix[i] = i;
    }
    std::fill(Prefix + ClearCode, Prefix + TableSize, 0);
    std::fill(Suffix + ClearCode, Suffix + TableSize, 0);
    CodeSize = MinCodeSize + 1;
    WidthLimit = 2 * ClearCode;
    NextFree = ClearCode + 2;
}

// Moves the last two valid bytes to the carry positions and reads the next sub-block
// behind them. False, with nothing changed, when not even its size byte could be read.
bool TLZWDecoder::ReadSubBlock() {
    uint8_t size = 0;
    if (Stream.Read(&size, 1) != 1) return false;
    Buffer[0] = Buffer[ValidBytes - 2];
    Buffer[1] = Buffer[ValidBytes - 1];
    int got = 0;
    if (size == 0) {
        TerminatorSeen = true;
        DataEnded = true;
    } else {
        got = static_cast<int>(Stream.Read(Buffer + 2, size));
        if (got < size) Warn("Premature end of data");
    }
    ValidBytes = 2 + got;
    BitPosition = BitPosition - BitLimit + 16;
    BitLimit = 8 * ValidBytes;
    return true;
}

int TLZWDecoder::TakeCode(int Width) {
    if (StartPending) {
        StartPending = false;
        return ClearCode;
    }
    if (Finished) return -1;
    if (BitPosition + Width >= BitLimit) {
        if (DataEnded) {
            if (BitPosition >= BitLimit) Warn("Decoder bit buffer under-run");
            return -1;
        }
        // A sub-block shorter than two bytes may not complete the code; more are read
        // until it is whole. The bits still unread are fewer than a code, so they always
        // lie in the two carry bytes, and the position never runs past the buffer.
        do {
            // At the end of the stream a code that ends with the last byte is still whole.
            if (!ReadSubBlock()) {
                if (BitPosition + Width > BitLimit) return -1;
                break;
            }
        } while (BitPosition + Width > BitLimit && !DataEnded);
    }
    const uint8_t* at = Buffer + (BitPosition >> 3);
    const uint32_t bits =
        at[0] | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16);
    const int code = static_cast<int>((bits >> (BitPosition & 7)) & ((1u << Width) - 1));
    BitPosition += Width;
    return code;
}

int TLZWDecoder::DecodeNext() {
    int code = TakeCode(CodeSize);
    if (code < 0) return code;

    if (code == ClearCode) {
        ResetTable();
        StackTop = StackEnd;
        do {
            code = TakeCode(CodeSize);
        } while (code == ClearCode);
        // The end code right after a clear code ends the data like anywhere else; it is
        // no pixel.
        if (code == EndCode) {
            SkipToTerminator();
            return -2;
        }
        FirstCode = code;
        PreviousCode = code;
        return code;
    }

    if (code == EndCode) {
        SkipToTerminator();
        return -2;
    }

    const int incoming = code;
    if (code >= NextFree) {
        Push(FirstCode);
        code = PreviousCode;
    }
    // Every string of a sound table visits each entry at or above the clear code at most
    // once, so a walk with more steps than there are such entries has met one of them
    // twice: a loop in the prefix chain, however long. It is refused here, before it has
    // pushed more than 4096 values onto the stack of 8192. The loop of one entry onto
    // itself is caught at once.
    int steps = TableSize - ClearCode;
    while (code >= ClearCode) {
        if (--steps < 0) throw GIFException("Circular decoder table entry");
        Push(Suffix[code]);
        if (Prefix[code] == code) throw GIFException("Circular decoder table entry");
        code = Prefix[code];
    }
    FirstCode = Suffix[code];
    Push(FirstCode);

    if (NextFree < TableSize) {
        Prefix[NextFree] = PreviousCode;
        Suffix[NextFree] = FirstCode;
        ++NextFree;
        if (NextFree >= WidthLimit && WidthLimit < TableSize) {
            WidthLimit *= 2;
            ++CodeSize;
        }
    }
    PreviousCode = incoming;
    return *StackTop++;
}

void TLZWDecoder::SkipToTerminator() {
    if (!TerminatorSeen) {
        uint8_t size = 0;
        while (Stream.Read(&size, 1) == 1 && size != 0)
            Stream.Seek(size, soCurrent);
    }
    // Nothing after the terminator belongs to this frame's data: no more codes are read.
    TerminatorSeen = true;
    DataEnded = true;
    Finished = true;
}

bool TLZWDecoder::Fill(uint8_t* Pixels, int Count) {
    while (Count > 0) {
        if (StackTop < StackEnd) {
            const int part = std::min<int>(Count, static_cast<int>(StackEnd - StackTop));
            std::memcpy(Pixels, StackTop, static_cast<size_t>(part));
            StackTop += part;
            Pixels += part;
            Count -= part;
            continue;
        }
        const int value = DecodeNext();
        if (value < 0) return false;
        *Pixels++ = static_cast<uint8_t>(value);
        --Count;
    }
    return true;
}
