/*
 * Thin writers to standard output, with progress lines rewritten in place and their flushing
 * throttled.
 */
#include "platform/system/console.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>

void ConsoleWrite(const char* Text) {
    std::fwrite(Text, 1, std::strlen(Text), stdout);
}

void ConsoleWrite(const std::string& Text) {
    std::fwrite(Text.data(), 1, Text.size(), stdout);
}

void ConsoleFlush() {
    std::fflush(stdout);
}

void ConsoleProgress(const std::string& Text) {
    using Clock = std::chrono::steady_clock;
    // The time is kept across calls, so every text is written but the stream is flushed only once
    // 100 ms have passed since the last flush.
    static Clock::time_point lastShown;
    std::fwrite(Text.data(), 1, Text.size(), stdout);
    std::fputc('\r', stdout);
    const Clock::time_point now = Clock::now();
    if (now - lastShown >= std::chrono::milliseconds(100)) {
        std::fflush(stdout);
        lastShown = now;
    }
}

void SetConsoleTitle(const char* Title) {
    if (!::isatty(STDOUT_FILENO)) return;
    // The terminal escape ESC ] 0 ; title BEL sets the window title, and the flush makes it take
    // effect at once.
    std::printf("\033]0;%s\007", Title);
    std::fflush(stdout);
}
