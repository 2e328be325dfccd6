#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/system/interrupt.h"

namespace {

constexpr int Survived = 7;
constexpr int NotNoted = 8;
std::atomic<unsigned> Spin{0};

std::string Outcome(pid_t Child) {
    int status = 0;
    ::waitpid(Child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == Survived) return "lived on";
    if (WIFSIGNALED(status)) return std::string("ended by ") + ::sigabbrev_np(WTERMSIG(status));
    return "status " + std::to_string(status);
}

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
    return Outcome(child);
}

// The same for a child busy on several threads, to which another process sends an
// interrupt and a request to end at once: any of its threads may take either.
std::string OutcomeOfInterruptAndRequestToEnd() {
    int ready[2];
    if (::pipe(ready) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        CatchInterrupts();
        std::vector<std::thread> busy;
        for (int i = 0; i < 3; ++i)
            busy.emplace_back([] {
                for (;;)
                    Spin.fetch_add(1, std::memory_order_relaxed);
            });
        (void)!::write(ready[1], "r", 1);
        // Time for both signals to arrive on a loaded machine; a handler does not cut it short.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ::_exit(InterruptRequested() ? Survived : NotNoted);
    }
    char byte;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::kill(child, SIGINT);
    ::kill(child, SIGTERM);
    return Outcome(child);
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

TEST(Interrupts, AnInterruptAndARequestToEndTogetherEndTheProcessWhicheverThreadsTakeThem) {
    for (int trial = 0; trial < 20; ++trial) {
        const std::string outcome = OutcomeOfInterruptAndRequestToEnd();
        EXPECT_TRUE(outcome == "ended by TERM" || outcome == "ended by INT")
            << outcome << " in trial " << trial;
    }
}
