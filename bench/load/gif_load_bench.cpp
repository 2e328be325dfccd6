// Time to read a 1920x1080 GIF into a document (reading and decoding, no drawing), for a
// picture of noise and a flat drawing, next to Pillow decoding the same file in the same
// run. Pillow is Debian's python3-pil, run by /usr/bin/python3. The time of each is the
// processor time of its thread (user and system), the best of its rounds, so that other
// work on a shared machine counts as little as possible; Pillow's is measured inside
// Python so that starting it does not count.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gif/gif_image.h"

namespace {

constexpr int Width = 1920, Height = 1080, Rounds = 21;

double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double BestMilliseconds(const std::function<void()>& Work) {
    double best = 1e9;
    for (int i = 0; i < Rounds; ++i) {
        const double start = ThreadMilliseconds();
        Work();
        best = std::min(best, ThreadMilliseconds() - start);
    }
    return best;
}

// A document of one 1920x1080 frame and a 256-entry global table; Pixel gives its indices,
// which are returned.
std::vector<uint8_t> SaveGIF(const std::string& Path,
                             uint8_t (*Pixel)(int X, int Y, uint32_t& Noise)) {
    TGIFImage image;
    for (int i = 0; i < 256; ++i)
        image.GetColorMap()->Add(RGBColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7),
                                          static_cast<uint8_t>(255 - i)));
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->DoSetBounds(0, 0, Width, Height);
    uint32_t noise = 12345;
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = frame->GetScanline(y);
        for (int x = 0; x < Width; ++x)
            row[x] = Pixel(x, y, noise);
    }
    std::vector<uint8_t> pixels = frame->IndexData;
    image.Add(std::move(frame));
    image.SaveToFile(Path);
    return pixels;
}

uint8_t NoisePixel(int, int, uint32_t& Noise) {
    Noise = Noise * 1103515245u + 12345u;
    return static_cast<uint8_t>(Noise >> 16);
}

// Filled shapes over a plain ground, as a drawing or a diagram has them.
uint8_t DrawingPixel(int X, int Y, uint32_t&) {
    const int dx = X - 960, dy = Y - 540;
    if (dx * dx + dy * dy < 300 * 300) return 40;
    if (X > 100 && X < 700 && Y > 80 && Y < 400) return 90;
    if ((X + Y) % 400 < 12) return 7;
    if (Y > 900) return static_cast<uint8_t>(150 + X / 240);
    return 200;
}

const char* PillowScript = R"(
import sys, time
from PIL import Image
path, rounds = sys.argv[1], int(sys.argv[2])
best = 1e9
for _ in range(rounds):
    start = time.thread_time()
    with Image.open(path) as im:
        im.load()
    best = min(best, time.thread_time() - start)
print(best * 1000)
)";

// Pillow's best time for the file in milliseconds, or a negative value without Pillow.
double PillowMilliseconds(const std::string& Script, const std::string& Path) {
    const std::string command = "/usr/bin/python3 '" + Script + "' '" + Path + "' " +
                                std::to_string(Rounds) + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    double milliseconds = -1;
    if (std::fscanf(pipe, "%lf", &milliseconds) != 1) milliseconds = -1;
    ::pclose(pipe);
    return milliseconds;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "vntrl-gif-load-bench";
    fs::create_directories(folder);
    const std::string script = (folder / "pillow_load.py").string();
    std::ofstream(script) << PillowScript;

    struct TFile {
        const char* Name;
        uint8_t (*Pixel)(int, int, uint32_t&);
    };
    for (const TFile& file : {TFile{"noise", NoisePixel}, TFile{"flat drawing", DrawingPixel}}) {
        const std::string path = (folder / (std::string(file.Name) + ".gif")).string();
        const std::vector<uint8_t> pixels = SaveGIF(path, file.Pixel);
        {
            TGIFImage image;
            image.LoadFromFile(path);
            if (image.Frames->GetImage(0)->IndexData != pixels) {
                std::printf("%s: the pixels read differ from those written\n", file.Name);
                return 1;
            }
        }
        const double ours = BestMilliseconds([&] {
            TGIFImage image;
            image.LoadFromFile(path);
        });
        const double pillow = PillowMilliseconds(script, path);
        std::printf("1920x1080 GIF, %-12s (%7.0f kB): read %7.2f ms", file.Name,
                    static_cast<double>(fs::file_size(path)) / 1024, ours);
        if (pillow < 0)
            std::printf(", Pillow not available (python3-pil)\n");
        else
            std::printf(", Pillow %7.2f ms, ratio %.2f (goal: 1.00 or less)\n", pillow,
                        ours / pillow);
    }
    fs::remove_all(folder);
    return 0;
}
