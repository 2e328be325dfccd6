#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "job/image_to_video_class.h"

namespace {

// The list file lives in memory under a path the reader opens like any other file.
struct TListFile {
    TListFile() : fd(::memfd_create("list", 0)), path("/proc/self/fd/" + std::to_string(fd)) {
        // Every entry is reported on the console; the reports are not what is tested.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) __builtin_trap();
    }
    void Hold(const uint8_t* data, size_t size) {
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
            __builtin_trap();
    }
    int fd;
    std::string path;
};

} // namespace

// Reads one list file, as a run with /t does: whatever the file holds, the reader ends
// with one of its results and leaves only whole entries within the list's capacity.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TListFile list;
    static IMAGE_TO_VIDEO_CLASS job;
    list.Hold(Data, Size);
    if (!job.Initialize(50, nullptr)) __builtin_trap();
    job.ShowErrorWindows = false;
    const int result = job.AddImagesFromFile(list.path.c_str());
    if (result < -1 || result > 8) __builtin_trap();
    if (job.ImageCount < 0 || job.ImageCount > job.ListCapacity) __builtin_trap();
    for (int i = 0; i < job.ImageCount; ++i)
        if (::strnlen(job.ImageList[i].Path, IMAGE_LIST_CLASS::PathCapacity) >=
            IMAGE_LIST_CLASS::PathCapacity)
            __builtin_trap();
    return 0;
}
