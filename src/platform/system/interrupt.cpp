#include "platform/system/interrupt.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <poll.h>

namespace {

volatile std::sig_atomic_t interrupted = 0;

void NoteInterrupt(int) {
    interrupted = 1;
}

} // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    // Calls under way go on (no EINTR surprises in the console and file writes); the
    // handler is used once, so a second signal ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM})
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
