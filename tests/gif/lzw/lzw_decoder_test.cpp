#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/lzw/lzw_decoder.h"
#include "gif_file_builder.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

struct Decoded {
    Bytes Pixels;
    bool Complete = false;
    std::vector<std::string> Warnings;
    std::string Error;
    int64_t Position = 0; // where the stream was left after the terminator was looked for
};

// Fills Count pixels (starting as Fill) from the sub-blocks in Data, then passes over
// what remains of them, as a frame does.
Decoded Decode(int MinCodeSize, const Bytes& Data, int Count, uint8_t Fill = 0xEE) {
    Decoded out;
    out.Pixels.assign(static_cast<size_t>(Count), Fill);
    TMemoryStream stream;
    stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    stream.SetPosition(0);
    TLZWDecoder decoder(stream, MinCodeSize,
                        [&](const std::string& Message) { out.Warnings.push_back(Message); });
    try {
        out.Complete = decoder.Fill(out.Pixels.data(), Count);
        decoder.SkipToTerminator();
    } catch (const GIFException& E) {
        out.Error = E.Message;
    }
    out.Position = stream.GetPosition();
    return out;
}

} // namespace

TEST(LZWDecoder, ReadsBackWhatTheEncoderWrote) {
    struct TCase {
        const char* What;
        int Bits, Width, Height;
        Bytes Pixels;
    };
    const TCase cases[] = {
        {"two colours", 1, 33, 17, Noise(33, 17, 2)},
        {"sixteen colours", 4, 40, 30, Noise(40, 30, 16)},
        {"noise over a full table", 8, 200, 150, Noise(200, 150, 256)},
        {"long runs", 8, 300, 200, Gradient(300, 200, 7)},
        {"one pixel", 8, 1, 1, Bytes{200}},
    };
    for (const TCase& c : cases) {
        const Bytes data = EncodeFrame(c.Bits, 1 << c.Bits, c.Pixels, c.Width, c.Height);
        const SubBlocks blocks = ReadSubBlocks(data, 1);
        // The same code stream in sub-blocks of every size: a code may then span several.
        for (int blockSize : {255, 1, 2, 3, 7}) {
            SCOPED_TRACE(std::string(c.What) + ", sub-blocks of " + std::to_string(blockSize));
            const Decoded decoded = Decode(data[0], InSubBlocks(blocks.Payload, blockSize),
                                           static_cast<int>(c.Pixels.size()));
            EXPECT_TRUE(decoded.Complete);
            EXPECT_EQ(decoded.Pixels, c.Pixels);
            EXPECT_TRUE(decoded.Warnings.empty());
        }
    }
}

TEST(LZWDecoder, CodeStreamEdgeCases) {
    struct TCase {
        const char* What;
        int MinCodeSize;
        CodeStream Codes;
        Bytes Expected; // the pixels before the end code
    };
    const TCase cases[] = {
        {"no clear code at the start", 2, CodeStream(2).Codes({1, 2, 3, 5}), Bytes{1, 2, 3}},
        {"several clear codes in a row", 2, CodeStream(2).Codes({4, 4, 4, 1, 4, 4, 2, 5}),
         Bytes{1, 2}},
        // 6 is the entry being defined: the previous string and its own first value.
        {"the code being defined", 2, CodeStream(2).Codes({4, 1, 6, 5}), Bytes{1, 1, 1}},
        {"a string of strings", 2, CodeStream(2).Codes({4, 1, 2, 6, 7, 5}),
         Bytes{1, 2, 1, 2, 2, 1}},
        {"a minimum code size of 1", 1, CodeStream(1).Codes({2, 1, 0, 4, 3}), Bytes{1, 0, 1, 0}},
        // The end code ends the data here too; it is no pixel.
        {"an end code right after a clear code", 2, CodeStream(2).Codes({4, 5, 1, 2}), Bytes{}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const Decoded decoded = Decode(c.MinCodeSize, c.Codes.Data(), 10);
        EXPECT_FALSE(decoded.Complete);
        EXPECT_EQ(Bytes(decoded.Pixels.begin(), decoded.Pixels.begin() + c.Expected.size()),
                  c.Expected);
        EXPECT_EQ(decoded.Pixels[c.Expected.size()], 0xEE);
        EXPECT_EQ(decoded.Error, "");
    }
}

TEST(LZWDecoder, AFullTableKeepsTwelveBitCodesUntilTheNextClear) {
    CodeStream codes(2);
    codes.Code(4);
    // 0 then the strings 00, 000, ...: every code after the first adds an entry.
    Bytes expected;
    codes.Code(0);
    expected.push_back(0);
    for (int code = 6; code < 4096; ++code) {
        codes.Code(0);
        expected.push_back(0);
    }
    ASSERT_EQ(codes.Width(), 12);
    // Nothing is added any more: 4095 still stands for two zeros, not for a new string.
    codes.Codes({1, 4095, 2});
    for (uint8_t value : {1, 0, 0, 2})
        expected.push_back(value);
    codes.Code(4); // back to three bits
    ASSERT_EQ(codes.Width(), 3);
    codes.Codes({3, 5});
    expected.push_back(3);

    const Decoded decoded = Decode(2, codes.Data(), static_cast<int>(expected.size()));
    EXPECT_TRUE(decoded.Complete);
    EXPECT_EQ(decoded.Pixels, expected);
}

TEST(LZWDecoder, LoopsInThePrefixChainsAreRefused) {
    // Entry 7 made its own prefix: 7 is read while 6 is the next free code (the previous
    // code stands in for it) and becomes the prefix of the entry after it.
    const CodeStream selfLoop = CodeStream(2).Codes({4, 1, 7, 0, 7, 5});
    // Entries 11 and 12 of a three-bit table made each other's prefix.
    const CodeStream longLoop = CodeStream(3).Codes({8, 1, 12, 11, 0, 11, 9});
    for (const auto& [what, minCodeSize, codes] :
         {std::tuple{"an entry of its own", 2, selfLoop}, std::tuple{"two entries", 3, longLoop}}) {
        SCOPED_TRACE(what);
        const Decoded decoded = Decode(minCodeSize, codes.Data(), 100);
        EXPECT_EQ(decoded.Error, "Circular decoder table entry");
    }
}

TEST(LZWDecoder, ShortAndEndedData) {
    const CodeStream onePixel = CodeStream(2).Codes({4, 1, 2});
    struct TCase {
        const char* What;
        Bytes Data;
        Bytes Expected;      // leading pixels
        std::string Warning; // expected among the warnings ("" for none at all)
    };
    const Bytes packed = PackCodes({4, 1, 2, 3, 5}, {3, 3, 3, 3, 3});
    Bytes cut{static_cast<uint8_t>(packed.size() + 10)};
    cut.insert(cut.end(), packed.begin(), packed.end());
    const TCase cases[] = {
        {"a sub-block announcing more than the stream holds", cut, Bytes{1, 2, 3},
         "Premature end of data"},
        {"codes needed after the terminator", onePixel.Data(), Bytes{1, 2},
         "Decoder bit buffer under-run"},
        {"no sub-block at all", Bytes{}, Bytes{}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const Decoded decoded = Decode(2, c.Data, 100);
        EXPECT_FALSE(decoded.Complete);
        EXPECT_EQ(Bytes(decoded.Pixels.begin(), decoded.Pixels.begin() + c.Expected.size()),
                  c.Expected);
        EXPECT_EQ(decoded.Pixels.back(), 0xEE);
        if (c.Warning.empty())
            EXPECT_TRUE(decoded.Warnings.empty());
        else
            EXPECT_NE(std::find(decoded.Warnings.begin(), decoded.Warnings.end(), c.Warning),
                      decoded.Warnings.end());
    }
}

TEST(LZWDecoder, TheStreamIsLeftAfterTheTerminator) {
    const Bytes tail{0x21, 0xFE, 0x00};
    // The end code comes early, in the first of three sub-blocks; the pixels are all
    // there but the end code is missing; the data holds more than the pixels.
    const Bytes endsEarly =
        Cat({CodeStream(2).Codes({4, 1, 5, 2, 2, 2, 2, 2, 2, 2}).Data(1), tail});
    const Bytes noEndCode = Cat({CodeStream(2).Codes({4, 1, 2, 3}).Data(1), tail});
    const Bytes extraCodes = Cat({CodeStream(2).Codes({4, 1, 2, 3, 0, 0, 0, 5}).Data(1), tail});
    for (const auto& [what, data, count] :
         {std::tuple{"end code early", endsEarly, 5}, std::tuple{"no end code", noEndCode, 3},
          std::tuple{"more than the pixels", extraCodes, 3}}) {
        SCOPED_TRACE(what);
        const Decoded decoded = Decode(2, data, count);
        EXPECT_EQ(decoded.Position, static_cast<int64_t>(data.size() - tail.size()));
    }
}

// Filling a whole frame at once copies strings from the pixels already written; it must
// give what the stack gives, value for value, on sound data and on damaged data alike.
TEST(LZWDecoder, AWholeFrameAtOnceDecodesAsTheStackDoes) {
    struct TRun {
        Bytes Pixels;
        bool Complete = false;
        std::vector<std::string> Warnings;
        std::string Error;
        int64_t Position = 0;
        bool operator==(const TRun&) const = default;
    };
    auto run = [](int MinCodeSize, const Bytes& Data, int Count, bool WholeFrame) {
        TRun out;
        out.Pixels.assign(static_cast<size_t>(Count), 0xEE);
        TMemoryStream stream;
        stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
        stream.SetPosition(0);
        TLZWDecoder decoder(stream, MinCodeSize,
                            [&](const std::string& Message) { out.Warnings.push_back(Message); });
        try {
            out.Complete = WholeFrame ? decoder.FillFrame(out.Pixels.data(), Count)
                                      : decoder.Fill(out.Pixels.data(), Count);
            decoder.NextIndex();
            decoder.SkipToTerminator();
        } catch (const GIFException& E) {
            out.Error = E.Message;
        }
        out.Position = stream.GetPosition();
        return out;
    };

    uint32_t state = 99;
    auto next = [&state](uint32_t Below) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state % Below;
    };
    int sound = 0;
    for (int round = 0; round < 600; ++round) {
        const int bits = 1 + static_cast<int>(next(8));
        const int width = 1 + static_cast<int>(next(90)), height = 1 + static_cast<int>(next(40));
        const Bytes pixels = round % 3 == 0 ? Gradient(width, height, 1 << bits)
                                            : Noise(width, height, 1 << bits, state);
        Bytes data = EncodeFrame(bits, 1 << bits, pixels, width, height);
        const int minCodeSize = data[0];
        data.erase(data.begin());
        if (round % 4 == 1) {
            // Damaged: some bytes changed at random, perhaps a size byte among them.
            for (int flips = 1 + static_cast<int>(next(4)); flips > 0; --flips)
                data[next(static_cast<uint32_t>(data.size()))] ^=
                    static_cast<uint8_t>(1 + next(255));
        } else if (round % 4 == 2) {
            // Nothing but noise in sound sub-blocks.
            Bytes noise(1 + next(600));
            for (uint8_t& b : noise)
                b = static_cast<uint8_t>(next(256));
            data = InSubBlocks(noise, 1 + static_cast<int>(next(255)));
        } else if (round % 4 == 3) {
            data.resize(next(static_cast<uint32_t>(data.size())) + 1); // cut short
        }
        const int count = width * height + static_cast<int>(next(3)) - 1;
        SCOPED_TRACE(round);
        const TRun stack = run(minCodeSize, data, count, false);
        const TRun frame = run(minCodeSize, data, count, true);
        EXPECT_TRUE(frame == stack);
        if (round % 4 == 0) {
            EXPECT_EQ(
                Bytes(frame.Pixels.begin(),
                      frame.Pixels.begin() + std::min<size_t>(pixels.size(), count)),
                Bytes(pixels.begin(), pixels.begin() + std::min<size_t>(pixels.size(), count)));
            ++sound;
        }
    }
    EXPECT_EQ(sound, 150);
}
