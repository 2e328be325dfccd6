// The GIF compile's work on a folder of pictures, one stage after the other on one thread,
// with the time each stage takes: decode (LoadImage), fit (GetAspectedImage and the frame
// bitmap), reduce (TGIFImage::Add: octree palette, pixel matching, import; and Pack),
// optimise (OptimizeColorMap), LZW (SaveToStream into memory) and write (the bytes to a
// file beside the output, renamed over it).
//   gif_stages_bench FOLDER [WIDTH HEIGHT]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "job/image_to_video_class.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/system/replacement_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the seconds since start as a double. It uses steady_clock, so a change to the wall clock
// during a run cannot shrink or stretch a stage.
double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    // WIDTH and HEIGHT are read only when both are given (argc > 3). With a single extra argument
    // both stay at 640 x 480. atoi turns text that is not a number into 0.
    const int width = argc > 3 ? std::atoi(argv[2]) : 640;
    const int height = argc > 3 ? std::atoi(argv[3]) : 480;
    std::vector<std::string> paths;
    // Only regular files are taken, so subfolders are skipped. The names are sorted next, so the
    // frame order does not depend on the order the directory iterator returns.
    for (const auto& entry : fs::directory_iterator(argv[1]))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
        std::fprintf(stderr, "no pictures in %s\n", argv[1]);
        return 1;
    }

    IMAGE_TO_VIDEO_CLASS job;
    job.Initialize(1, nullptr);
    job.ShowErrorWindows = false;
    job.MaintainAspect = false;
    TImage holder;
    TImage background;
    TBitmap frame;
    TGIFImage document;
    document.ColorReduction = rmQuantize;
    double decode = 0, fit = 0, reduce = 0, optimise = 0, lzw = 0, write = 0;

    for (const std::string& path : paths) {
        auto start = Clock::now();
        // A picture that fails to load ends the run with status 1, before any figure is printed.
        if (job.LoadImage(&holder, path.c_str()) != 0) return 1;
        decode += Since(start);

        start = Clock::now();
        // holder is both the source and the target here, and the fitted picture is read back from
        // it on the next line.
        job.GetAspectedImage(&holder, &holder, &background, width, height, 0.0f, 0.0f, pf24bit, 0,
                             1, 3);
        TBitmap& fitted = holder.Picture().Bitmap();
        // frame is reused for every picture, so its format and size are set again each time before
        // the fitted bitmap is drawn into it.
        frame.SetPixelFormat(pf24bit);
        frame.SetSize(fitted.Width(), fitted.Height());
        frame.Canvas().Draw(0, 0, &fitted);
        fit += Since(start);

        start = Clock::now();
        // Add and Pack are timed together as the reduce stage, once per picture.
        document.Add(frame);
        document.Pack();
        reduce += Since(start);
    }

    auto start = Clock::now();
    // Unlike the stages in the loop, this one runs only once, over the whole document.
    document.OptimizeColorMap();
    optimise = Since(start);

    TMemoryStream memory;
    start = Clock::now();
    // The file is encoded into memory, so the LZW figure leaves out the disk and the write stage
    // times only the file.
    document.SaveToStream(memory);
    lzw = Since(start);

    const std::string output = (fs::temp_directory_path() / "vntrl-gif-stages.gif").string();
    start = Clock::now();
    {
        // The braces end the file's lifetime before the clock is read, so its destruction counts
        // as part of the write stage.
        TReplacementFile file(output);
        file.WriteBuffer(memory.Memory(), memory.GetSize());
        file.Commit();
    }
    write = Since(start);
    fs::remove(output);

    // The total is the sum of the six stages, not a clock of its own, so the shares add up to
    // 100%.
    const double total = decode + fit + reduce + optimise + lzw + write;
    std::printf("%zu pictures -> %dx%d GIF of %lld bytes, one thread, stage by stage\n",
                paths.size(), width, height, static_cast<long long>(memory.GetSize()));
    std::printf("%-10s %9s %10s %7s\n", "stage", "seconds", "ms/frame", "share");
    const struct {
        const char* name;
        double seconds;
    } stages[] = {{"decode", decode},     {"fit", fit}, {"reduce", reduce},
                  {"optimise", optimise}, {"LZW", lzw}, {"write", write}};
    // ms/frame divides every stage by the number of pictures, including the three stages that run
    // once for the whole document. For example, 0.5 s of LZW over 100 pictures prints 5.00.
    for (const auto& stage : stages)
        std::printf("%-10s %9.3f %10.2f %6.1f%%\n", stage.name, stage.seconds,
                    stage.seconds * 1000 / static_cast<double>(paths.size()),
                    100 * stage.seconds / total);
    std::printf("%-10s %9.3f\n", "total", total);
    return 0;
}
