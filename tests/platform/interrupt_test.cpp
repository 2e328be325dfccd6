#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/interrupt.h"

namespace {

constexpr int Survived = 7;
constexpr int NotNoted = 8;

// Catches interrupts in a child process, sends it the signals in turn, and tells how it
// ended: "lived on" with the interrupt noted, or the signal that ended it.
std::string OutcomeOf(std::initializer_list<int> Signals) {
    const pid_t child = ::fork();
    if (child == 0) {
        CatchInterrupts();
        for (int signal : Signals)
            ::raise(signal);
        ::_exit(InterruptRequested() ? Survived : NotNoted);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == Survived) return "lived on";
    if (WIFSIGNALED(status)) return std::string("ended by ") + ::sigabbrev_np(WTERMSIG(status));
    return "status " + std::to_string(status);
}

} // namespace

TEST(Interrupts, TheFirstIsNotedAndASecondOfEitherKindEndsTheProcess) {
    struct Case {
        std::initializer_list<int> signals;
        const char* outcome;
    } cases[] = {{{SIGINT}, "lived on"},
                 {{SIGTERM}, "lived on"},
                 {{SIGINT, SIGINT}, "ended by INT"},
                 {{SIGTERM, SIGTERM}, "ended by TERM"},
                 {{SIGINT, SIGTERM}, "ended by TERM"},
                 {{SIGTERM, SIGINT}, "ended by INT"}};
    for (const Case& c : cases) {
        std::string sent;
        for (int signal : c.signals)
            sent += std::string(" ") + ::sigabbrev_np(signal);
        EXPECT_EQ(OutcomeOf(c.signals), c.outcome) << "after" << sent;
    }
}
