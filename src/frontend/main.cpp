#include <csignal>
#include <malloc.h>

#include "frontend/run_driver.h"
#include "job/image_to_video_class.h"

namespace {

IMAGE_TO_VIDEO_CLASS Job;
DRIVER_STATE Driver;

// Every picture allocates and frees pixel buffers of several megabytes. Kept inside the
// process, the freed memory serves the next picture; handed back to the system, each
// picture would fault in fresh pages, which costs more than decoding it.
void KeepFreedPixelMemory() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

} // namespace

int main(int argc, char** argv) {
    KeepFreedPixelMemory();
    // A write past the file size the system allows this process then fails as on a full
    // disk, and the run ends with its error and no half-written output, instead of being
    // killed halfway through.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader that closes the console's pipe early (| head) fails the console's writes,
    // which go unchecked, instead of killing the run before its output is complete.
    std::signal(SIGPIPE, SIG_IGN);
    return RunDriver(Driver, Job, argc, argv);
}
