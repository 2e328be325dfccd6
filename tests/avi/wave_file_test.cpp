/*
 * Tests ReadPcmWave, which parses a RIFF WAVE file into a TPcmWave of format fields and sample
 * bytes, or throws EInvalidAudio. Each case builds the file text with WaveBuilder and parses it
 * through Read. The checks cover the plain layout, and the format and samples found among or
 * behind other chunks or in the extensible form. They also cover each kind of refusal listed,
 * including the 32-bit bound on the byte rate.
 */
#include <gtest/gtest.h>

#include "avi/wave_file.h"
#include "avi/wave_fixtures.h"
#include "support/temp_folder.h"

namespace {

// Writes Content as sound.wav in a scratch folder scoped to this call and parses it; the wave is
// returned by value and checked after the call.
TPcmWave Read(const std::string& content) {
    TempFolder temp;
    WriteFile(temp / "sound.wav", content);
    return ReadPcmWave(temp / "sound.wav");
}

} // namespace

TEST(ReadPcmWave, CanonicalFileGivesTheFixedHeaderFields) {
    const auto samples = Samples(400);
    const TPcmWave wave = Read(WaveBuilder().Format(1, 2, 22050, 16).Data(samples).FileText());
    EXPECT_EQ(wave.Format.wFormatTag, 1);
    EXPECT_EQ(wave.Format.nChannels, 2);
    EXPECT_EQ(wave.Format.nSamplesPerSec, 22050u);
    // Two 16-bit channels make the 4-byte block of the next check, and 22050 blocks a second × 4 =
    // 88200.
    EXPECT_EQ(wave.Format.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(wave.Format.nBlockAlign, 4);
    EXPECT_EQ(wave.Format.wBitsPerSample, 16);
    EXPECT_EQ(wave.Format.cbSize, 0);
    EXPECT_EQ(wave.Samples, samples);
}

TEST(ReadPcmWave, FindsTheRealFormatAndSamplesBehindOtherChunks) {
    const auto samples = Samples(301);
    std::vector<uint8_t> extensible = {22, 0, 16, 0,
                                       3,  0, 0,  0}; // cbSize 22, valid bits, channel mask
    const std::vector<uint8_t> pcmGuid = {1,    0, 0, 0,    0, 0,    0x10, 0,
                                          0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    // The extra bytes given to Format include cbSize. These 24 are the 2 of cbSize plus the 22 it
    // counts, just as {0, 0} alone makes the 18-byte chunk of the first case.
    extensible.insert(extensible.end(), pcmGuid.begin(), pcmGuid.end());
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"a format chunk of 18 bytes and a LIST chunk", WaveBuilder()
                                                            .Format(1, 1, 8000, 8, {0, 0})
                                                            .Text("LIST")
                                                            .U32(5)
                                                            .Raw({'I', 'N', 'F', 'O', 'x', 0})
                                                            .Data(samples)
                                                            .FileText()},
        {"the extensible form with the PCM sub-format",
         WaveBuilder().Format(0xFFFE, 1, 8000, 8, extensible).Data(samples).FileText()},
        {"a chunk before the format",
         WaveBuilder().Text("fact").U32(4).U32(301).Format(1, 1, 8000, 8).Data(samples).FileText()},
    };
    // The LIST chunk declares 5 bytes and is followed by a sixth, the pad byte RIFF puts after an
    // odd size, which must be skipped to reach data. The extensible case, fed tag 0xFFFE, must
    // come back as tag 1.
    for (const Case& c : cases) {
        const TPcmWave wave = Read(c.file);
        EXPECT_EQ(wave.Format.wFormatTag, 1) << c.name;
        EXPECT_EQ(wave.Format.nChannels, 1) << c.name;
        EXPECT_EQ(wave.Format.wBitsPerSample, 8) << c.name;
        EXPECT_EQ(wave.Samples, samples) << c.name;
    }
}

TEST(ReadPcmWave, RefusesWhatIsNotUsablePcm) {
    const auto samples = Samples(64);
    std::vector<uint8_t> floatGuid = {22, 0, 32,   0, 3,    0, 0, 0,    3, 0,    0,    0,
                                      0,  0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"no RIFF header",
         "RIFX" + WaveBuilder().Format(1, 1, 8000, 8).Data(samples).FileText().substr(4)},
        {"shorter than a header", "RIFF"},
        {"floating-point sound", WaveBuilder().Format(3, 1, 8000, 32).Data(samples).FileText()},
        {"extensible floating-point sound",
         WaveBuilder().Format(0xFFFE, 1, 8000, 32, floatGuid).Data(samples).FileText()},
        {"no channels", WaveBuilder().Format(1, 0, 8000, 8).Data(samples).FileText()},
        {"no bits per sample", WaveBuilder().Format(1, 1, 8000, 0).Data(samples).FileText()},
        // Players cannot open a stream whose byte rate is 0 or does not fit 32 bits.
        {"a sample rate of 0", WaveBuilder().Format(1, 1, 0, 8).Data(samples).FileText()},
        {"a byte rate beyond 32 bits",
         WaveBuilder().Format(1, 8, 600000000, 32).Data(samples).FileText()},
        {"data claims more than the file holds",
         WaveBuilder().Format(1, 1, 8000, 8).Data(samples, 65).FileText()},
        {"data of 512 MiB",
         WaveBuilder().Format(1, 1, 8000, 8).Data(samples, 512u << 20).FileText()},
        {"data before the format", WaveBuilder().Data(samples).Format(1, 1, 8000, 8).FileText()},
        {"no data", WaveBuilder().Format(1, 1, 8000, 8).FileText()},
        {"a format chunk running past the end",
         WaveBuilder().Text("fmt ").U32(100).U16(1).FileText()},
    };
    // 8 channels of 32 bits make 32-byte blocks, and 32 × 600000000 = 19200000000, past
    // 4294967295. The data chunk given 65 declares one byte more than the 64 present.
    for (const Case& c : cases)
        EXPECT_THROW(Read(c.file), EInvalidAudio) << c.name;
    // The largest byte rate that fits is still sound.
    const TPcmWave widest =
        Read(WaveBuilder().Format(1, 1, 0xFFFFFFFF, 8).Data(samples).FileText());
    // One 8-bit channel makes a 1-byte block, so this sample rate gives a byte rate of exactly
    // 0xFFFFFFFF.
    EXPECT_EQ(widest.Format.nSamplesPerSec, 0xFFFFFFFFu);
}
