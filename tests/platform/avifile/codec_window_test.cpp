#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/avifile/codec_window.h"
#include "platform/avifile/video_compressor.h"

namespace {

struct WindowRun {
    bool chosen = false;
    std::string screen; // what the window wrote, the typed echo included
};

// Runs the codec window on a pseudo-terminal where Typed has been typed, then the end of
// input.
WindowRun RunWindow(const std::string& typed, AVICOMPRESSOPTIONS& options) {
    WindowRun run;
    int master = -1, slave = -1;
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::thread drain([master, &run] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
            run.screen.append(buffer, static_cast<size_t>(got));
    });
    EXPECT_EQ(::write(master, "\004", 1), 1);
    run.chosen = RunCodecDialog(slave, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, options);
    ::close(slave);
    drain.join(); // reading the master fails once the terminal's other end is closed
    ::close(master);
    return run;
}

std::string CodeText(FOURCC code) {
    return std::string{static_cast<char>(code), static_cast<char>(code >> 8),
                       static_cast<char>(code >> 16), static_cast<char>(code >> 24)};
}

// The number the window lists the compressor of Code under.
std::string Number(const char* code) {
    const std::vector<TCompressorInfo>& all = AvailableCompressors();
    for (size_t i = 0; i < all.size(); ++i)
        if (CodeText(all[i].Code) == code) return std::to_string(i + 1);
    return "0";
}

} // namespace

TEST(CodecWindow, AnswersFromTheTerminal) {
    const FOURCC dib = MakeFourCC('D', 'I', 'B', ' '), mjpg = MakeFourCC('M', 'J', 'P', 'G'),
                 fmp4 = MakeFourCC('F', 'M', 'P', '4'), xvid = MakeFourCC('X', 'V', 'I', 'D');
    struct Case {
        std::string typed;
        FOURCC start; // the code the options carry before the window
        bool chosen;
        FOURCC code;
        uint32_t quality, keyFrames, bytesPerSecond, flags;
    } cases[] = {
        {"2\n90\n5\n100\n", 0, true, mjpg, 9000, 5, 102400,
         AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE},
        {"\n\n\n\n", 0, true, dib, 8500, 0, 0, AVICOMPRESSF_VALID},
        {"99\nx\n1\n101\n50\n\n\n", 0, true, dib, 5000, 0, 0, AVICOMPRESSF_VALID},
        // Each compressor starts from its own default quality.
        {Number("FMP4") + "\n\n\n\n", 0, true, fmp4, 9000, 0, 0, AVICOMPRESSF_VALID},
        {Number("MJPG") + "\n\n12\n\n", 0, true, mjpg, 8500, 12, 0,
         AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES},
        // A code the options already name is what Enter keeps, in its own spelling.
        {"\n\n\n\n", xvid, true, xvid, 9000, 0, 0, AVICOMPRESSF_VALID},
        {"c\n", 0, false, 0, 0, 0, 0, 0},
        {"2\nc\n", 0, false, 0, 0, 0, 0, 0},
        {"2\n", 0, false, 0, 0, 0, 0, 0}, // the terminal closes before the answers are complete
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AVICOMPRESSOPTIONS options;
        options.fccHandler = c.start;
        const WindowRun run = RunWindow(c.typed, options);
        EXPECT_EQ(run.chosen, c.chosen);
        if (!run.chosen) continue;
        EXPECT_EQ(CodeText(options.fccHandler), CodeText(c.code));
        EXPECT_EQ(options.dwQuality, c.quality);
        EXPECT_EQ(options.dwKeyFrameEvery, c.keyFrames);
        EXPECT_EQ(options.dwBytesPerSecond, c.bytesPerSecond);
        EXPECT_EQ(options.dwFlags, c.flags);
    }
}

TEST(CodecWindow, ListsEveryCompressorWithItsCodeAndDescription) {
    AVICOMPRESSOPTIONS options;
    const WindowRun run = RunWindow("c\n", options);
    const std::vector<TCompressorInfo>& all = AvailableCompressors();
    EXPECT_GE(all.size(), 9u) << "DIB, MJPG and the codecs every libavcodec has";
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string line =
            std::to_string(i + 1) + "  " + CodeText(all[i].Code) + "  " + all[i].Name;
        EXPECT_NE(run.screen.find(line), std::string::npos) << line << "\n" << run.screen;
    }
    EXPECT_NE(run.screen.find("Compressor 1-" + std::to_string(all.size())), std::string::npos);
}
