// Time to play busy EMFs (thousands of records, text included) at 1920x1080, next to
// Inkscape exporting the same files as 1920x1080 PNGs in the same run. Needs Debian's
// inkscape; without it only our own figures are printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "median_time.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"

namespace {

constexpr int Width = 1920, Height = 1080, Rounds = 7;

} // namespace

int main() {
    namespace fs = std::filesystem;
    // The path is joined at compile time by string-literal concatenation, so the macro must expand
    // to a string literal.
    const std::string corpus = VNTRL_CORPUS_DIR "/metafile/emf/";
    const char* const files[] = {"poi-SimpleEMF_mac.emf", "libemf2svg-test-060.emf"};
    // command -v succeeds only when inkscape can be found on the shell's path.
    const bool inkscape = Run("command -v inkscape");
    const fs::path folder = fs::temp_directory_path() / "vntrl-metafile-bench";
    fs::create_directories(folder);
    // A profile folder inside the temporary folder, passed through INKSCAPE_PROFILE_DIR, so it is
    // removed with the rest at the end.
    const std::string profile = (folder / "profile").string();

    for (const char* name : files) {
        const std::string path = corpus + name;
        TMetafile metafile;
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf8bit);
        bitmap.SetSize(Width, Height);
        // Each round loads the file again and plays it into the same bitmap, so the figure covers
        // both steps.
        const double ours = MedianMilliseconds(Rounds, [&] {
            metafile.LoadFromFile(path);
            bitmap.Canvas().StretchDraw(Rect(0, 0, Width, Height), &metafile);
        });
        std::printf("%s: load and play at %dx%d into 8 bits : %8.1f ms\n", name, Width, Height,
                    ours);
        if (!inkscape) {
            std::printf("  Inkscape figures skipped: inkscape is not installed\n");
            continue;
        }
        const std::string png = (folder / "out.png").string();
        const std::string export_args =
            " --export-type=png --export-width=" + std::to_string(Width) +
            " --export-height=" + std::to_string(Height) + " --export-filename='" + png + "' '" +
            path + "'";
        const std::string env = "INKSCAPE_PROFILE_DIR='" + profile + "' ";
        // Only three one-shot runs, each of which starts a new Inkscape process.
        const double whole = MedianMilliseconds(3, [&] { Run(env + "inkscape" + export_args); });
        // The same export ten times in one Inkscape process, to set its start-up apart.
        std::ofstream commands(folder / "commands.txt");
        // Ten lines, each opening, exporting and closing the file, all for one shell session.
        for (int i = 0; i < 10; ++i)
            commands << "file-open:" << path << "; export-filename:" << png
                     << "; export-width:" << Width << "; export-height:" << Height
                     << "; export-do; file-close\n";
        commands.close();
        // With one round the median is that single time. It is divided by ten below. For example,
        // 5000 ms prints 500.0 ms per export.
        const double ten = MedianMilliseconds(1, [&] {
            // The cd is needed because commands.txt is named relative to the folder.
            Run("cd '" + folder.string() + "' && " + env + "inkscape --shell < commands.txt");
        });
        std::printf("  Inkscape PNG export, one run              : %8.1f ms\n", whole);
        std::printf("  Inkscape PNG export, each of ten in a shell: %8.1f ms\n", ten / 10);
        std::printf("  ratio ours / Inkscape (one run, shell)    : %8.2f, %.2f (goal: 0.50 or "
                    "less)\n",
                    ours / whole, ours / (ten / 10));
    }
    fs::remove_all(folder);
    return 0;
}
