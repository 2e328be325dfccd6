#include "platform/system/interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <poll.h>

namespace {

// Signals caught so far; lock-free, so the handler may count on any thread.
std::atomic<int> interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int Interrupts[] = {SIGINT, SIGTERM};

void EndByDefault(int Signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(Signal, &fallback, nullptr);
}

// The first signal of either kind is noted and both kinds get their default action back,
// so that a second one ends the process, as does a supervisor's request to end after a
// console interrupt. A second one that another thread catches at the same moment, before
// the defaults are back, ends the process from its own handler: the signal is raised again
// and arrives, to its default action, as soon as the handler returns.
void NoteInterrupt(int Signal) {
    const int savedErrno = errno; // of the call the handler interrupted
    if (interrupts.fetch_add(1) > 0) {
        EndByDefault(Signal);
        ::raise(Signal);
    } else {
        for (int signal : Interrupts)
            EndByDefault(signal);
    }
    errno = savedErrno;
}

} // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    // Calls under way go on (no EINTR surprises in the console and file writes). Both
    // signals are held off on the thread while its handler runs.
    action.sa_flags = SA_RESTART;
    for (int signal : Interrupts)
        sigaddset(&action.sa_mask, signal);
    for (int signal : Interrupts)
        ::sigaction(signal, &action, nullptr);
}

bool InterruptRequested() {
    return interrupts.load() > 0;
}

bool WaitUntilReadable(int Fd) {
    for (;;) {
        if (InterruptRequested()) return false;
        // A short wait, so that a signal arriving just before it is not missed for long.
        pollfd ready{Fd, POLLIN, 0};
        const int result = ::poll(&ready, 1, 200);
        if (result > 0 || (result < 0 && errno != EINTR)) return true; // read says what it is
    }
}
