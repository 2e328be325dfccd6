/*
 * Asks for the video compression settings on the terminal instead of in a window. AVISaveOptions
 * opens the controlling terminal. For each stream that has options, RunCodecDialog draws the list
 * of compressors, then asks for a compressor number, a quality and, when Flags ask for them, a
 * key-frame interval and a data rate. It writes the answers back into AVICOMPRESSOPTIONS. An empty
 * answer keeps the value offered, and a cancel at any question ends every stream's questions with
 * false. Without a terminal, ReportNoCodecWindow lists the codes on standard error instead.
 */
#include "platform/avifile/codec_window.h"
#include "platform/system/interrupt.h"
#include "platform/system/terminal_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/avifile/avifile.h"
#include "platform/avifile/video_compressor.h"

namespace {

// Spells the FOURCC as its four characters, lowest byte first, which is the order in which the
// code is stored.
std::string CodeText(FOURCC code) {
    std::string text;
    for (int shift = 0; shift < 32; shift += 8)
        text += static_cast<char>((code >> shift) & 0xFF);
    return text;
}

// One line typed on the terminal; false at its end, or when an interrupt arrived.
bool ReadLine(int fd, std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        if (!WaitUntilReadable(fd)) return false;
        const ssize_t got = ::read(fd, &c, 1);
        // A read interrupted by a signal is retried; end of input or any other error ends the
        // answer with false.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        // Either CR or LF ends the answer, and the ending itself is not kept.
        if (c == '\n' || c == '\r') return true;
        line += c;
    }
}

bool IsCancel(const std::string& answer) {
    // "\033" is a lone Escape key press.
    return answer == "c" || answer == "C" || answer == "q" || answer == "Q" || answer == "\033";
}

// Asks until the answer is empty (the default), a number within [low, high], or a
// cancel; false on cancel.
bool AskNumber(int fd, const std::string& question, long low, long high, long& value) {
    for (;;) {
        WriteToTerminal(fd, question + " (Enter = " + std::to_string(value) + ", c = cancel): ");
        std::string answer;
        if (!ReadLine(fd, answer) || IsCancel(answer)) return false;
        if (answer.empty()) return true;
        char* end = nullptr;
        const long number = std::strtol(answer.c_str(), &end, 10);
        // end at the terminator means strtol used the whole answer, so "12x" is refused and the
        // question is asked again; an out-of-range number gets the hint, and value keeps its
        // default until an answer is accepted.
        if (*end == '\0' && number >= low && number <= high) {
            value = number;
            return true;
        }
        WriteToTerminal(fd, "  Please type a number from " + std::to_string(low) + " to " +
                                std::to_string(high) + ".\r\n");
    }
}

// The code as typed after -hcd: without the spaces that pad it to four characters.
std::string TypedCode(FOURCC code) {
    std::string text = CodeText(code);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string ListBox() {
    const std::vector<TCompressorInfo>& all = AvailableCompressors();
    constexpr size_t Width = 60;
    std::string box = "\r\n+- Video Compression " + std::string(Width - 21, '-') + "+\r\n";
    for (size_t i = 0; i < all.size(); ++i) {
        std::string number = std::to_string(i + 1);
        // Right-aligns the number in four columns: 7 becomes "   7".
        number.insert(0, 4 - std::min<size_t>(number.size(), 4), ' ');
        std::string line = number + "  " + CodeText(all[i].Code) + "  " + all[i].Name;
        // Pads or cuts each entry to exactly Width characters, so the right border lines up.
        line.resize(Width, ' ');
        box += "|" + line + "|\r\n";
    }
    box += "+" + std::string(Width, '-') + "+\r\n";
    return box;
}

} // namespace

bool RunCodecDialog(int TerminalFd, uint32_t Flags, AVICOMPRESSOPTIONS& Options) {
    const std::vector<TCompressorInfo>& all = AvailableCompressors();
    long choice = 1;
    // FindCompressor's result is compared by address with the list's entries; the matching entry
    // becomes the default answer, and with no match the first entry is.
    for (size_t i = 0; i < all.size(); ++i)
        if (&all[i] == FindCompressor(Options.fccHandler)) choice = static_cast<long>(i + 1);
    WriteToTerminal(TerminalFd, ListBox());
    if (!AskNumber(TerminalFd, "Compressor 1-" + std::to_string(all.size()), 1,
                   static_cast<long>(all.size()), choice))
        return false;
    // The compressor's own default quality, unless the options already carry one.
    const TCompressorInfo& picked = all[static_cast<size_t>(choice - 1)];
    // Quality is held in hundredths and asked as 1-100: options carrying 7500 are offered as 75,
    // and with neither options nor compressor giving one, 8500 is offered as 85.
    const uint32_t startQuality = Options.dwQuality != 0       ? Options.dwQuality
                                  : picked.DefaultQuality != 0 ? picked.DefaultQuality
                                                               : 8500;
    // The clamp keeps the offered default inside the question's range, e.g. a stored 50 would give
    // 0 and is offered as 1.
    long quality = std::clamp(static_cast<long>(startQuality / 100), 1L, 100L);
    if (!AskNumber(TerminalFd, "Quality 1-100", 1, 100, quality)) return false;
    // The interval is offered only when the key-frame flag is set; 0 leaves the choice to the
    // codec.
    long keyFrames = (Options.dwFlags & AVICOMPRESSF_KEYFRAMES) != 0
                         ? static_cast<long>(Options.dwKeyFrameEvery)
                         : 0;
    if ((Flags & ICMF_CHOOSE_KEYFRAME) != 0 &&
        !AskNumber(TerminalFd, "Key frame every N frames, 0 = codec default", 0, 100000, keyFrames))
        return false;
    // Shown in KB rounded down: 150000 bytes a second is offered as 146 and, if kept, written back
    // as 149504.
    long kilobytes = static_cast<long>(Options.dwBytesPerSecond / 1024);
    if ((Flags & ICMF_CHOOSE_DATARATE) != 0 &&
        !AskNumber(TerminalFd, "Data rate in KB/s, 0 = no limit", 0, 4000000, kilobytes))
        return false;

    Options.fccType = streamtypeVIDEO;
    // A code the options already name keeps its spelling (XVID stays XVID).
    const bool same = Options.fccHandler != 0 && FindCompressor(Options.fccHandler) == &picked;
    Options.fccHandler = same ? FileCode(picked, Options.fccHandler) : picked.Code;
    Options.dwQuality = static_cast<uint32_t>(quality * 100);
    Options.dwKeyFrameEvery = static_cast<uint32_t>(keyFrames);
    Options.dwBytesPerSecond = static_cast<uint32_t>(kilobytes * 1024);
    // The flags are rebuilt from the answers, so answering 0 also clears the matching flag.
    Options.dwFlags = AVICOMPRESSF_VALID | (keyFrames > 0 ? AVICOMPRESSF_KEYFRAMES : 0) |
                      (kilobytes > 0 ? AVICOMPRESSF_DATARATE : 0);
    WriteToTerminal(TerminalFd, "Using " + CodeText(Options.fccHandler) + ".\r\n");
    return true;
}

void ReportNoCodecWindow() {
    std::fflush(stdout);
    std::fprintf(stderr, "\n[Video Compression] Compressors:\n");
    // TypedCode drops the padding spaces, so each code can be typed after -hcd just as it is
    // listed.
    for (const TCompressorInfo& info : AvailableCompressors())
        std::fprintf(stderr, "  -hcd %-4s  %s\n", TypedCode(info.Code).c_str(), info.Name);
    std::fprintf(
        stderr,
        "No codec could be chosen: there is no terminal for the codec window. Name one with "
        "-hcd, for example -hcd DIB. [Cancel]\n");
    std::fflush(stderr);
}

// Parent is unused, as the terminal stands in for a window.
bool AVISaveOptions(void*, uint32_t Flags, int Streams, PAVISTREAM* StreamList,
                    AVICOMPRESSOPTIONS** Options) {
    if (Streams < 1 || StreamList == nullptr || Options == nullptr) return false;
    std::fflush(stdout);
    // /dev/tty reaches the controlling terminal even when standard input and output are
    // redirected; O_NOCTTY keeps the open from making it the controlling terminal.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        ReportNoCodecWindow();
        return false;
    }
    bool chosen = true;
    for (int i = 0; i < Streams && chosen; ++i)
        if (Options[i] != nullptr) chosen = RunCodecDialog(tty, Flags, *Options[i]);
    ::close(tty);
    return chosen;
}
