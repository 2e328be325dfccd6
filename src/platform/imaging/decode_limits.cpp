/*
 * Holds the decoding memory limit and checks picture sizes against it before allocation. The limit
 * is a process-wide atomic value that a thread may lower with a thread-local value. MaxDecodeBytes
 * returns the smaller of the two. TThreadDecodeLimit saves the thread's previous value and
 * restores it when destroyed, so nested limits unwind in order.
 */
#include "platform/imaging/decode_limits.h"

#include <algorithm>
#include <atomic>

#include "platform/classes/format.h"
#include "platform/imaging/dib_image.h"
#include "platform/imaging/graphic_errors.h"

namespace {

std::atomic<int64_t> maxDecodeBytes{int64_t{1} << 30};
// Any negative value means the thread has no limit of its own and uses the process value.
thread_local int64_t threadDecodeBytes = -1; // none of its own

} // namespace

int64_t MaxDecodeBytes() {
    const int64_t process = maxDecodeBytes.load();
    return threadDecodeBytes < 0 ? process : std::min(process, threadDecodeBytes);
}

void SetMaxDecodeBytes(int64_t Bytes) {
    maxDecodeBytes = Bytes;
}

TThreadDecodeLimit::TThreadDecodeLimit(int64_t Bytes) : previous_(threadDecodeBytes) {
    threadDecodeBytes = Bytes;
}

TThreadDecodeLimit::~TThreadDecodeLimit() {
    threadDecodeBytes = previous_;
}

void CheckBitmapSize(const char* Kind, int64_t Width, int64_t Height, int BitsPerPixel) {
    // Rejecting a zero height here also keeps the division below from dividing by zero.
    if (Width <= 0 || Height <= 0 || Width > 0x7FFFFFFF || Height > 0x7FFFFFFF)
        throw EInvalidGraphic(Format("%s picture has an invalid size of %lld x %lld pixels", Kind,
                                     static_cast<long long>(Width),
                                     static_cast<long long>(Height)));
    const int64_t rowBytes = DIBRowBytes(Width, BitsPerPixel);
    // Dividing the limit avoids multiplying rowBytes by Height. For example, 65535 x 65535 at 32
    // bits gives 262140 row bytes, above 1 GiB / 65535 = 16384, so it throws.
    if (rowBytes > MaxDecodeBytes() / Height)
        throw EPictureTooLarge(Format("%s picture of %lld x %lld pixels is too large to load", Kind,
                                      static_cast<long long>(Width),
                                      static_cast<long long>(Height)));
}

void CheckDecodeSize(const char* Kind, int64_t Width, int64_t Height, int BitsPerPixel) {
    CheckBitmapSize(Kind, Width, Height, BitsPerPixel);
    // The general check runs first, so an invalid size raises EInvalidGraphic before the side
    // limit is tested.
    if (Width > MaxPictureSide || Height > MaxPictureSide)
        throw EPictureTooLarge(Format("%s picture of %lld x %lld pixels is too large to load: a "
                                      "side may have at most %lld pixels",
                                      Kind, static_cast<long long>(Width),
                                      static_cast<long long>(Height),
                                      static_cast<long long>(MaxPictureSide)));
}
