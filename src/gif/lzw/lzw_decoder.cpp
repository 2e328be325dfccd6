#include "gif/lzw/lzw_decoder.h"

#include <algorithm>
#include <cstring>

#include "gif/color/color_types.h"

TLZWDecoder::TLZWDecoder(TStream& Stream, int MinCodeSize, TWarn Warn)
    : Stream(Stream), Warn(std::move(Warn)), MinCodeSize(MinCodeSize), ClearCode(1 << MinCodeSize),
      EndCode(ClearCode + 1) {
    // Below the clear code each entry stands for its own value; these never change.
    for (int i = 0; i < ClearCode; ++i)
        Entries[i] = static_cast<uint32_t>(i & 0xFF) << 16;
    std::fill(Entries + ClearCode, Entries + TableSize, 0u);
    ResetTable();
}

// The entries from the clear code on hold prefix 0 and suffix 0 after a reset. Instead of
// being cleared, every entry at or above the next free code is taken as such: entries are
// defined in order from the clear code + 2, so those are exactly the ones not defined
// since the reset (the clear and end codes' own entries are never written).
void TLZWDecoder::ResetTable() {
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

bool TLZWDecoder::Refill(int Width) {
    if (Finished) return false;
    if (DataEnded) {
        if (BitPosition >= BitLimit) Warn("Decoder bit buffer under-run");
        return false;
    }
    // A sub-block shorter than two bytes may not complete the code; more are read until
    // it is whole. The bits still unread are fewer than a code, so they always lie in the
    // two carry bytes, and the position never runs past the buffer.
    do {
        // At the end of the stream a code that ends with the last byte is still whole.
        if (!ReadSubBlock()) return BitPosition + Width <= BitLimit;
    } while (BitPosition + Width > BitLimit && !DataEnded);
    return true;
}

int TLZWDecoder::DecodeCode(int Code) {
    int code = Code;
    if (code < 0) return code;

    if (code == ClearCode) {
        ResetTable();
        StackTop = StackEnd;
        do {
            code = TakeCode(CodeSize);
        } while (code == ClearCode);
        if (code < 0) return code;
        // The end code right after a clear code ends the data like anywhere else; it is
        // no pixel.
        if (code == EndCode) {
            SkipToTerminator();
            return -2;
        }
        FirstCode = code;
        PreviousCode = code;
        *--StackTop = static_cast<uint8_t>(code);
        return 0;
    }

    if (code == EndCode) {
        SkipToTerminator();
        return -2;
    }

    const int incoming = code;
    uint8_t* top = StackEnd;
    if (code >= NextFree) {
        *--top = static_cast<uint8_t>(FirstCode);
        code = PreviousCode;
    }
    // Every string of a sound table visits each entry at or above the clear code at most
    // once, so a walk with more steps than there are such entries has met one of them
    // twice: a loop in the prefix chain, however long. It is refused here, before it has
    // pushed more than 4096 values onto the stack of 8192. The loop of one entry onto
    // itself is caught at once.
    int steps = TableSize - ClearCode;
    while (code >= ClearCode) {
        const uint32_t entry = code < NextFree ? Entries[code] : 0;
        *--top = static_cast<uint8_t>(entry >> 16);
        const int prefix = static_cast<int>(entry & 0xFFFF);
        if (prefix == code || --steps < 0) throw GIFException("Circular decoder table entry");
        code = prefix;
    }
    // Below the clear code an entry's value is its own number.
    FirstCode = code;
    *--top = static_cast<uint8_t>(code);
    StackTop = top;

    if (NextFree < TableSize) {
        Entries[NextFree] =
            static_cast<uint32_t>(PreviousCode) | (static_cast<uint32_t>(FirstCode & 0xFF) << 16);
        StringLength[NextFree] = 0;
        ++NextFree;
        if (NextFree >= WidthLimit && WidthLimit < TableSize) {
            WidthLimit *= 2;
            ++CodeSize;
        }
    }
    PreviousCode = incoming;
    return 0;
}

int TLZWDecoder::DecodeNext() {
    const int status = DecodeString();
    return status < 0 ? status : *StackTop++;
}

void TLZWDecoder::SkipToTerminator() {
    if (!TerminatorSeen) {
        uint8_t size = 0;
        while (Stream.Read(&size, 1) == 1 && size != 0)
            Stream.Seek(size, soCurrent);
    }
    // Nothing after the terminator belongs to this frame's data: no more codes are taken,
    // not even from bits still in the buffer.
    TerminatorSeen = true;
    DataEnded = true;
    Finished = true;
    BitPosition = 0;
    BitLimit = 0;
}

bool TLZWDecoder::Fill(uint8_t* Pixels, int Count) {
    for (;;) {
        const int held = static_cast<int>(StackEnd - StackTop);
        const int part = std::min(Count, held);
        if (part <= 16) {
            for (int i = 0; i < part; ++i)
                Pixels[i] = StackTop[i];
        } else {
            std::memcpy(Pixels, StackTop, static_cast<size_t>(part));
        }
        StackTop += part;
        Pixels += part;
        Count -= part;
        if (Count == 0) return true;
        if (DecodeString() < 0) return false;
    }
}

// Decodes as DecodeString does, but writes each string straight into the pixels. A string
// is copied from where it was written before when it is known to be there unchanged: an
// entry defined from the code before it, when that code's string was written whole and
// cannot change any more, is that string and one value more, written right there.
// Everything else (codes that would run past the pixels, entries built on undefined ones,
// clear and end codes) takes the way over the stack.
bool TLZWDecoder::FillFrame(uint8_t* Pixels, int Count) {
    if (!StartPending || Count <= 0) return Fill(Pixels, Count);
    uint8_t* const end = Pixels + Count;
    uint8_t* out = Pixels;
    // The previous code's string: where it was written and its length; 0 when it is not
    // known to be that code's lasting string.
    int32_t previousStart = 0;
    int32_t previousLength = 0;

    // The state the loop changes, held in locals: the pixels written could otherwise be
    // the decoder's own fields as far as the compiler knows. The first code, the clear
    // code the start stands for, takes the way over TakeCode.
    int bitPosition = BitPosition, bitLimit = 0;
    int codeSize = CodeSize, nextFree = NextFree, widthLimit = WidthLimit;
    int previousCode = PreviousCode;
    auto store = [&] {
        BitPosition = bitPosition;
        CodeSize = codeSize;
        NextFree = nextFree;
        WidthLimit = widthLimit;
        PreviousCode = previousCode;
    };
    auto load = [&] {
        bitPosition = BitPosition;
        bitLimit = BitLimit;
        codeSize = CodeSize;
        nextFree = NextFree;
        widthLimit = WidthLimit;
        previousCode = PreviousCode;
    };

    while (out < end) {
        int code;
        if (bitPosition + codeSize < bitLimit) {
            const uint8_t* at = Buffer + (bitPosition >> 3);
            const uint32_t bits =
                at[0] | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16);
            code = static_cast<int>((bits >> (bitPosition & 7)) & ((1u << codeSize) - 1));
            bitPosition += codeSize;
        } else {
            store();
            code = TakeCode(codeSize);
            load();
            if (code < 0) return false;
        }

        int32_t length = 0;
        if (code < ClearCode) {
            *out = static_cast<uint8_t>(code);
            length = 1;
        } else if (code == ClearCode || code == EndCode) {
            // By the stack.
        } else if (code < nextFree) {
            length = StringLength[code];
            if (length > end - out) {
                length = 0;
            } else if (length <= 16) {
                const uint8_t* from = Pixels + StringStart[code];
                for (int32_t i = 0; i < length; ++i)
                    out[i] = from[i];
            } else {
                std::memcpy(out, Pixels + StringStart[code], static_cast<size_t>(length));
            }
        } else if (code == nextFree && previousLength > 0 && previousLength < end - out) {
            // The entry being defined: the previous string and its own first value.
            std::memcpy(out, Pixels + previousStart, static_cast<size_t>(previousLength));
            out[previousLength] = out[0];
            length = previousLength + 1;
        }

        if (length == 0) {
            store();
            const int status = DecodeCode(code);
            load();
            if (status < 0) return false;
            const int32_t held = static_cast<int32_t>(StackEnd - StackTop);
            const int32_t part = std::min<int32_t>(held, static_cast<int32_t>(end - out));
            std::memcpy(out, StackTop, static_cast<size_t>(part));
            StackTop += part;
            // After a clear code the code that follows it, when it stands for itself, is
            // as good a start as any other string; any other string made here is not
            // known to last.
            previousStart = static_cast<int32_t>(out - Pixels);
            previousLength = code == ClearCode && previousCode < ClearCode && part == 1 ? 1 : 0;
            out += part;
            continue;
        }

        if (nextFree < TableSize) {
            Entries[nextFree] =
                static_cast<uint32_t>(previousCode) | (static_cast<uint32_t>(out[0]) << 16);
            StringStart[nextFree] = previousStart;
            StringLength[nextFree] =
                previousLength > 0 && previousCode < nextFree ? previousLength + 1 : 0;
            ++nextFree;
            if (nextFree >= widthLimit && widthLimit < TableSize) {
                widthLimit *= 2;
                ++codeSize;
            }
        }
        previousCode = code;
        previousStart = static_cast<int32_t>(out - Pixels);
        previousLength = length;
        FirstCode = out[0];
        out += length;
    }
    store();
    return true;
}
