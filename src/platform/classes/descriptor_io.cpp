/*
 * Loops read and write until Count bytes have moved, retrying calls that a signal interrupted.
 */
#include "platform/classes/descriptor_io.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

size_t ReadFully(int Fd, void* Buffer, size_t Count) {
    auto* bytes = static_cast<uint8_t*>(Buffer);
    size_t done = 0;
    while (done < Count) {
        const ssize_t got = ::read(Fd, bytes + done, Count - done);
        // Only EINTR is retried. End of file (0) or any other error ends the loop, and the caller
        // sees it only as a short count.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t WriteFully(int Fd, const void* Buffer, size_t Count) {
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    size_t done = 0;
    while (done < Count) {
        const ssize_t put = ::write(Fd, bytes + done, Count - done);
        if (put < 0 && errno == EINTR) continue;
        // A write that moves nothing also stops the loop, so it cannot spin.
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    return done;
}
