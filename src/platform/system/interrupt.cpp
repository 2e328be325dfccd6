#include "platform/system/interrupt.h"

#include <cerrno>
#include <csignal>
#include <poll.h>

namespace {

volatile std::sig_atomic_t interrupted = 0;

constexpr int Interrupts[] = {SIGINT, SIGTERM};

// The first signal of either kind is noted; after it, either kind ends the process, so a
// supervisor that follows a console interrupt with a request to end is not ignored.
void NoteInterrupt(int) {
    interrupted = 1;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal : Interrupts)
        ::sigaction(signal, &fallback, nullptr);
}

} // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    // Calls under way go on (no EINTR surprises in the console and file writes). Both
    // signals are held off while the handler runs: one that comes meanwhile arrives after
    // it, to the default action.
    action.sa_flags = SA_RESTART;
    for (int signal : Interrupts)
        sigaddset(&action.sa_mask, signal);
    for (int signal : Interrupts)
        ::sigaction(signal, &action, nullptr);
}

bool InterruptRequested() {
    return interrupted != 0;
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
