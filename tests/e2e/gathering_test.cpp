/*
 * Tests how the tool gathers image paths, either by scanning a folder with masks and optional
 * sub-folders (/p) or by reading a list file (/t), and what it reports while doing so. The
 * Gathering fixture adds -hew and -lf run.log to every run and stores the log text in log. Loaded
 * turns the log's "Loaded file path" lines into a set, so tests compare which paths were gathered,
 * not their order. RunUntilCompile first writes Abort.vtl, so a folder run stops with 255 right
 * before compiling. RunPastGathering writes no marker and only asserts that gathering did not fail
 * with 18. Loaded reads only the most recent run's log, so each check follows the run it belongs
 * to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/expected_text.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace {

using Args = std::vector<std::string>;
using Paths = std::set<std::string>;

// Runs with the abort marker in place, so that the run ends right before compiling and
// shows exactly what was gathered.
class Gathering : public testing::Test {
  protected:
    // args is taken by value so the fixed options can be added without changing the caller's list.
    ToolResult RunUntilCompile(Args args) {
        // The marker is written before every run because the tool deletes it once honoured, as
        // AbortMarkerInTheScanIsSeenAtTheHundredthFile checks.
        WriteFile(temp / "Abort.vtl", "");
        args.insert(args.end(), {"-hew", "-lf", "run.log"});
        ToolResult run = RunTool(args, temp.Path());
        // log is replaced on every call; the tool truncates run.log on each run, so no earlier
        // run's lines remain in it.
        log = ReadFile(temp / "run.log");
        return run;
    }
    // The list reader looks for the marker before its first entry, so list runs go on to
    // the compile stage; what they gathered is in the log either way.
    ToolResult RunPastGathering(Args args) {
        args.insert(args.end(), {"-hew", "-lf", "run.log"});
        ToolResult run = RunTool(args, temp.Path());
        log = ReadFile(temp / "run.log");
        // Exit code 18 is what a failed gathering gives (see MissingFolderFailsTheRun). The log is
        // attached so a failure shows which step went wrong.
        EXPECT_NE(run.ExitCode, 18) << "gathering failed:\n" << log;
        return run;
    }
    // The paths the log names as loaded, whichever reader loaded them.
    Paths Loaded() const {
        Paths paths;
        // Each search restarts one character past the previous match, so every "Loaded file path"
        // line is visited once.
        for (size_t at = log.find("\nLoaded file path "); at != std::string::npos;
             at = log.find("\nLoaded file path ", at + 1)) {
            // The path starts after the first ": " that follows the marker. For "\nLoaded file
            // path 3 of 4: pics/gone.jpg\n" this gives "pics/gone.jpg".
            const size_t start = log.find(": ", at) + 2;
            // A path that is logged twice is stored once in the set, so duplicates in a list file
            // show as one entry.
            paths.insert(log.substr(start, log.find('\n', start) - start));
        }
        return paths;
    }
    std::string ListFile(const std::string& text) {
        // The list is always written to list.txt, so a later call overwrites the earlier text.
        WriteFile(temp / "list.txt", text);
        return "list.txt";
    }

    TempFolder temp;
    std::string log;
};

} // namespace

TEST_F(Gathering, FolderScanWithTheDefaultMasks) {
    // With the default masks, extensions are matched without regard to case, and ".jp", ".bmp" and
    // a hidden ".gif" all count. d.txt and g, which has no extension, do not. sub/h.jpg is not
    // reached without -subf.
    for (const char* name :
         {"a.jpg", "b.JPG", "c.Jpeg", "d.txt", "e.jp", "f.bmp", ".hidden.gif", "g", "sub/h.jpg"})
        WriteFile(temp / (std::string("in/") + name), "x");
    // A folder named x.jpg matches the masks by name but is not loaded as a picture.
    std::filesystem::create_directories(temp / "in/x.jpg");
    const ToolResult run = RunUntilCompile({"/p", "in", "out.avi"});
    EXPECT_EQ(run.ExitCode, 255);
    EXPECT_EQ(Loaded(), (Paths{"in/a.jpg", "in/b.JPG", "in/c.Jpeg", "in/e.jp", "in/f.bmp",
                               "in/.hidden.gif"}));
    EXPECT_NE(log.find(expected::FolderHeader("in", expected::DefaultMasks, 0)), std::string::npos);
    // The count line is the last gathering line; the marker lines follow because the run stops
    // right before compiling.
    EXPECT_TRUE(log.ends_with("\n6 image paths loaded from input folder.\n" +
                              expected::AbortedBeforeCompiling + expected::ExitAborted))
        << log;
    // On the console the running count ends with \r, so the next line overwrites it in place.
    EXPECT_NE(run.Out.find("Loaded 6 file paths so far...\r\n6 image paths loaded"),
              std::string::npos);
    // The log gets progress only as whole lines, never with \r.
    EXPECT_EQ(log.find('\r'), std::string::npos) << "progress reaches the log as lines only";
}

TEST_F(Gathering, SubFoldersTrailingSeparatorAndCustomMasks) {
    for (const char* name : {"a.jpg", "deep/b.jpg", "deep/deeper/c.PNG", "x.jpg/d.jpg", "e.txt"})
        WriteFile(temp / (std::string("in/") + name), "x");
    // The trailing separator in "in/" does not double up: paths come out as "in/a.jpg". With -subf
    // the scan goes into deep, deep/deeper and into the folder named x.jpg. c.PNG is not matched
    // by the default masks here.
    RunUntilCompile({"/p", "in/", "out.avi", "-subf"});
    EXPECT_EQ(Loaded(), (Paths{"in/a.jpg", "in/deep/b.jpg", "in/x.jpg/d.jpg"}));

    struct Case {
        std::string masks;
        Paths paths;
    } cases[] = {
        {"*.png", {"in/deep/deeper/c.PNG"}},
        {"*.txt,*.PNG", {"in/e.txt", "in/deep/deeper/c.PNG"}},
        {"*.*",
         {"in/a.jpg", "in/deep/b.jpg", "in/deep/deeper/c.PNG", "in/x.jpg/d.jpg", "in/e.txt"}},
    };
    for (const Case& c : cases) {
        RunUntilCompile({"/p", "in", "out.avi", "-subf", "-sem", c.masks});
        EXPECT_EQ(Loaded(), c.paths) << c.masks;
        // The log repeats the mask list exactly as given and shows the sub-folder setting as 1.
        EXPECT_NE(log.find("Using mask list: " + c.masks + "\nInclude Sub Folders set to: 1\n"),
                  std::string::npos);
    }
}

// Every gathered path names the file the scan saw: the empty folder is the current one,
// and a backslash is part of a folder's name.
TEST_F(Gathering, GatheredPathsNameTheFilesTheScanSaw) {
    // In C++ source "odd\\/b.jpg" is the file b.jpg inside a folder whose name ends in a
    // backslash.
    for (const char* name : {"a.jpg", "odd\\/b.jpg"})
        WriteFile(temp / name, "x");
    struct Case {
        const char* what;
        Args args;
        Paths paths;
    } cases[] = {
        {"empty folder", {"/p", "", "out.avi"}, {"a.jpg"}},
        {"empty folder with sub-folders", {"/p", "", "out.avi", "-subf"}, {"a.jpg", "odd\\/b.jpg"}},
        {"backslash in the name", {"/p", "odd\\", "out.avi"}, {"odd\\/b.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolResult run = RunUntilCompile(c.args);
        EXPECT_EQ(run.ExitCode, 255) << log;
        EXPECT_EQ(Loaded(), c.paths);
        // Each gathered path, taken relative to the test folder, must name an existing regular
        // file; this shows that the scan's path building did not change the names.
        for (const std::string& path : Loaded())
            EXPECT_TRUE(std::filesystem::is_regular_file(temp / path)) << path;
    }
}

TEST_F(Gathering, DotInAFolderNameCountsWhenTheFileHasNone) {
    WriteFile(temp / "in/pics.jpg/photo", "x");
    // The extension is taken from the last dot in the whole path, here ".jpg/photo", so the
    // default masks do not match the file "photo" inside the folder pics.jpg.
    RunUntilCompile({"/p", "in/pics.jpg", "out.avi"});
    EXPECT_EQ(Loaded(), Paths{}) << "the extension is .jpg/photo";
    // A mask that spells out that extension matches the file.
    RunUntilCompile({"/p", "in/pics.jpg", "out.avi", "-sem", "*.jpg/photo"});
    EXPECT_EQ(Loaded(), (Paths{"in/pics.jpg/photo"}));
}

TEST_F(Gathering, SymbolicLinkCycleIsNotEnteredAgain) {
    WriteFile(temp / "in/a.jpg", "x");
    WriteFile(temp / "in/sub/b.jpg", "x");
    // in/sub/up points back to in, which is already being scanned, and in/again points to the
    // sibling folder sub.
    std::filesystem::create_directory_symlink("..", temp / "in/sub/up");
    std::filesystem::create_directory_symlink("sub", temp / "in/again");
    const ToolResult run = RunUntilCompile({"/p", "in", "out.avi", "-subf"});
    EXPECT_EQ(run.ExitCode, 255);
    // The link back up to in is not followed, yet b.jpg is loaded both through sub and through
    // again. So reaching a folder a second time through a different link is allowed; only the link
    // back up is refused.
    EXPECT_EQ(Loaded(), (Paths{"in/a.jpg", "in/sub/b.jpg", "in/again/b.jpg"}))
        << "other links are followed";
}

TEST_F(Gathering, TooLongPathsAreSkippedWithAWarning) {
    // The folder path is 250 + 1 + 250 + 1 + 250 + 1 + 250 + 1 + 30 = 1034 characters, 1037 with
    // "in/", which is past the 1023 limit.
    const std::string deep = std::string(250, 'd') + "/" + std::string(250, 'e') + "/" +
                             std::string(250, 'f') + "/" + std::string(250, 'g') + "/" +
                             std::string(30, 'h');
    WriteFile(temp / ("in/" + deep + "/long.jpg"), "x");
    WriteFile(temp / "in/short.jpg", "x");
    RunUntilCompile({"/p", "in", "out.avi", "-subf"});
    EXPECT_EQ(Loaded(), (Paths{"in/short.jpg"}));
    // The warning names the too-long folder path, not the file inside it, and the scan moves on so
    // short.jpg is still loaded.
    EXPECT_NE(log.find("\nWARNING: The path \"in/" + deep +
                       "\" is longer than 1023 characters. It was skipped."),
              std::string::npos);
    // The warning does not stop the run; it ends aborted only because of the marker.
    EXPECT_NE(log.find("Exit - Aborted"), std::string::npos);
}

TEST_F(Gathering, AFullListEndsTheScanWithAWarning) {
    for (int i = 0; i < 5; ++i)
        WriteFile(temp / ("in/" + std::to_string(i) + ".jpg"), "x");
    // Five files with -mi 5 already fill the list, so the warning is printed even though no sixth
    // file exists. The loaded count is still reported after the warning lines.
    RunUntilCompile({"/p", "in", "out.avi", "-mi", "5"});
    EXPECT_EQ(Loaded().size(), 5u);
    EXPECT_NE(
        log.find(
            "\nWARNING: The number of image paths loaded has reached it's allocated limit of "
            "5.\nFolder "
            "search terminated.\nSee the help command for instructions on changing this limit. - "
            "IMAGE_TO_VIDEO_CLASS::SearchForFiles()\n\n\nOne or more warnings occured while "
            "searching for "
            "files.\n\n\n5 image paths loaded from input folder.\n"),
        std::string::npos)
        << log;
    // With -mi 3 the scan stops at three of the five files.
    RunUntilCompile({"/p", "in", "out.avi", "-mi", "3"});
    EXPECT_EQ(Loaded().size(), 3u);
}

TEST_F(Gathering, MissingFolderFailsTheRun) {
    // Called directly rather than through a helper: there is no marker and no log, and only the
    // console ending is checked.
    const ToolResult run = RunTool({"/p", "nowhere", "out.avi", "-hew"}, temp.Path());
    EXPECT_EQ(run.ExitCode, 18);
    EXPECT_TRUE(run.Out.ends_with("\n\nERROR: Error occured while searching for files. - "
                                  "IMAGE_TO_VIDEO_CLASS::AddImagesFromDir()\n\n" +
                                  expected::ExitAborted));
}

TEST_F(Gathering, AbortMarkerInTheScanIsSeenAtTheHundredthFile) {
    for (int i = 0; i < 150; ++i)
        WriteFile(temp / ("in/" + std::to_string(i) + (i % 2 ? ".jpg" : ".txt")), "x");
    const ToolResult run = RunUntilCompile({"/p", "in", "out.avi"});
    EXPECT_EQ(run.ExitCode, 255);
    EXPECT_TRUE(log.ends_with(expected::AbortedBeforeCompiling + expected::ExitAborted));
    EXPECT_EQ(log.find("image paths loaded from input folder"), std::string::npos)
        << "the scan stopped";
    // Fewer than 75 loaded paths shows that the scan stopped partway once it noticed the marker.
    EXPECT_LT(Loaded().size(), 75u);
    // The tool deletes the marker it honoured.
    EXPECT_FALSE(PathExists(temp / "Abort.vtl"));
}

TEST_F(Gathering, ListFileWithCommentsAndMissingFiles) {
    WriteFile(temp / "pics/one.jpg", "x");
    WriteFile(temp / "pics/two words.jpg", "x");
    WriteFile(temp / "pics/\xE9t\xE9.jpg", "x");
    const std::string list =
        ListFile("4\n"
                 "// holiday \"pictures\" of 2024\n"
                 "\"pics/one.jpg\"\n"
                 "/* \"not/this.jpg\" */ free text \"pics/two words.jpg\"\n"
                 "\"pics/gone.jpg\" \"pics/\xE9t\xE9.jpg\" \"pics/never/read.jpg\"");
    const ToolResult run = RunPastGathering({"/t", list, "out.avi"});
    // The Latin-1 name is no UTF-8: the log shows its bytes escaped.
    EXPECT_EQ(Loaded(), (Paths{"pics/one.jpg", "pics/two words.jpg", "pics/gone.jpg",
                               "pics/\\xe9t\\xe9.jpg"}));
    EXPECT_NE(log.find("\nLoading image paths from file: list.txt...\n"), std::string::npos);
    // A path is logged as loaded before its file is checked, which is why gone.jpg appears in
    // Loaded even though it is skipped with a warning.
    EXPECT_NE(log.find("\nLoaded file path 3 of 4: pics/gone.jpg\nWARNING: file \"pics/gone.jpg\" "
                       "does not exist. "
                       "File skipped. - IMAGE_TO_VIDEO_CLASS::AddImagesFromFile()\n"),
              std::string::npos);
    // Three of the four entries count as loaded; the skipped one is counted as a warning.
    EXPECT_NE(log.find("\n\n3 image paths loaded from file. There were 1 warnings.\n"),
              std::string::npos);
    // The console counts entries read with \r progress lines, including the skipped fourth one.
    EXPECT_NE(run.Out.find("Loading file path 4 of 4...\r"), std::string::npos);
}

TEST_F(Gathering, ListFileEdgeCases) {
    WriteFile(temp / "a.jpg", "x");
    struct Case {
        std::string text;
        Paths loaded;
        std::string shown;
    } cases[] = {
        {"2 \"a.jpg\" \"a.jpg\" \"b.jpg\"", {"a.jpg"}, "\n\n2 image paths loaded from file.\n"},
        {"1 //c\n/comment\n\"a.jpg\"",
         {"a.jpg"},
         "\n\n1 image paths loaded from file.\n"}, // '/' opens again
        {"1 /*x*/*x*/\"a.jpg\"", {"a.jpg"}, "\n\n1 image paths loaded from file.\n"},
        {"2 \"\" \"a.jpg",
         {"", "a.jpg"},
         "\n\n1 image paths loaded from file. There were 1 warnings.\n"},
        {"  +1\"a.jpg\"", {"a.jpg"}, "\n\n1 image paths loaded from file.\n"},
    };
    for (const Case& c : cases) {
        const ToolResult run = RunPastGathering({"/t", ListFile(c.text), "out.avi"});
        EXPECT_EQ(Loaded(), c.loaded) << c.text;
        EXPECT_NE(log.find(c.shown), std::string::npos) << c.text << "\n" << log;
    }
}

TEST_F(Gathering, ListFileResultCodes) {
    WriteFile(temp / "a.jpg", "x");
    std::string path1021;
    for (char c : {'p', 'q', 'r', 's'})
        path1021 += std::string(250, c) + "/";
    // Four runs of 250 characters plus a slash give 1004 characters; 13 't' characters and ".jpg"
    // bring the path to 1021.
    path1021 += std::string(13, 't') + ".jpg";
    WriteFile(temp / path1021, "x");
    ASSERT_EQ(path1021.size(), 1021u);
    const std::string operation = " - IMAGE_TO_VIDEO_CLASS::AddImagesFromFile()\n\n";
    struct Case {
        std::string list; // the list file's text, or a path when it starts with '@'
        std::string error;
    } cases[] = {
        {"@missing.txt", "\nERROR: The specified input file does not exist." + operation},
        {"@/proc/sys/vm/compact_memory", "\nERROR: Unable to open input file. Please make sure "
                                         "that the file is accessible and that no other "
                                         "programs are using it." +
                                             operation},
        {"0 \"a.jpg\"", "\nERROR: The number of image paths to load is not valid." + operation},
        {"-2 \"a.jpg\"", "\nERROR: The number of image paths to load is not valid." + operation},
        {"// 1\n\"a.jpg\"", "\nERROR: The number of image paths to load is not valid." + operation},
        {"three", "\nERROR: The number of image paths to load is not valid." + operation},
        {"1 /* \"a.jpg\"",
         "\nERROR: Ending comment marker \"*/\" was not found in the input file. End of file "
         "reached." +
             operation},
        {"3 \"" + path1021 + "\" \"" + path1021 + "\"",
         "\nERROR: Input file ended unexpectedly. Read cancelled." + operation},
        {"1 " + std::string(30000, ' ') + "\"a.jpg\"",
         "\nERROR: 30,000 characters were scanned without finding double quotes. File read "
         "cancelled. finding an "
         "image path." +
             operation},
        {"1 \"" + path1021 + "x\"", "\nERROR: A file path in the input list exceeds the maximum "
                                    "path limit for this program of 1000 "
                                    "characters." +
                                        operation},
        {"2 \"no.jpg\" \"nope.jpg\"",
         "\n\nERROR: Zero image paths were added to the list.All picture file paths are invalid." +
             operation},
    };
    for (const Case& c : cases) {
        // A leading '@' means the rest is a path passed to /t as it stands; otherwise the text is
        // written into list.txt.
        const std::string list = c.list[0] == '@' ? c.list.substr(1) : ListFile(c.list);
        const ToolResult run = RunTool({"/t", list, "out.avi", "-hew"}, temp.Path());
        EXPECT_EQ(run.ExitCode, 18) << c.error;
        EXPECT_TRUE(run.Out.ends_with(c.error + expected::ExitAborted))
            << run.Out.substr(run.Out.size() - 300);
    }
    // The last character of an overlong path is dropped as a closing quote would be.
    const ToolResult overlong =
        RunTool({"/t", ListFile("1 \"" + path1021 + "xy\""), "out.avi", "-hew", "-lf", "run.log"},
                temp.Path());
    EXPECT_EQ(overlong.ExitCode, 18);
    // The quoted text is path1021 + "xy", 1023 characters, and the log names it with only one 'x',
    // 1022 characters, before the run fails.
    EXPECT_NE(ReadFile(temp / "run.log").find("\nLoaded file path 1 of 1: " + path1021 + "x\n"),
              std::string::npos);
    // Within the limits the same shapes are accepted.
    for (const std::string& text : {std::string("1").append(29999, ' ').append("\"a.jpg\""),
                                    "1 \"" + path1021 + "\"", "2 \"" + path1021 + "\" \"a.jpg\""}) {
        RunPastGathering({"/t", ListFile(text), "out.avi"});
    }
}

TEST_F(Gathering, AFullListStopsReadingTheListFile) {
    WriteFile(temp / "a.jpg", "x");
    // With -mi 2 the list fills after two of the three entries.
    const ToolResult run = RunPastGathering(
        {"/t", ListFile("3 \"a.jpg\" \"a.jpg\" \"a.jpg\""), "out.avi", "-mi", "2"});
    // The warning says the rest of the list is ignored, and it is counted among the warnings in
    // the summary line.
    EXPECT_NE(log.find("\nWARNING: The number of image paths loaded has reached it's allocated "
                       "limit of 2.\nThe rest "
                       "of the image paths in the input file will be ignored.\nSee the help "
                       "command for instructions "
                       "on changing this limit. - IMAGE_TO_VIDEO_CLASS::AddImagesFromFile()\n\n\n2 "
                       "image paths loaded "
                       "from file. There were 1 warnings.\n"),
              std::string::npos)
        << log;
    // No "3 of 3" line appears, so reading stopped instead of skipping over the third entry.
    EXPECT_EQ(log.find("3 of 3"), std::string::npos) << "the third entry is not read";
}

TEST_F(Gathering, AbortMarkerInTheListReaderAndInTheSort) {
    WriteFile(temp / "a.jpg", "x");
    // The list reader checks the marker before its first entry, so the log ends right after the
    // "Loading image paths" line.
    const ToolResult list = RunUntilCompile({"/t", ListFile("1 \"a.jpg\""), "out.avi"});
    EXPECT_EQ(list.ExitCode, 255);
    EXPECT_TRUE(log.ends_with("\nLoading image paths from file: list.txt...\n" +
                              expected::AbortedBeforeCompiling + expected::ExitAborted));
    EXPECT_FALSE(PathExists(temp / "Abort.vtl"));

    WriteFile(temp / "in/b.jpg", "x");
    // One file is far below the hundredth file at which the scan checks the marker, so gathering
    // finishes. The marker is instead caught after the sort that -sf requests, which has already
    // reported 100%.
    const ToolResult sort = RunUntilCompile({"/p", "in", "out.avi", "-sf"});
    EXPECT_EQ(sort.ExitCode, 255);
    EXPECT_TRUE(log.ends_with(
        "\n\nSorting list forward...\n\n100% - sorted 1 of 1...\n\nAborted sort per user "
        "request." +
        expected::ExitAborted))
        << log;
    // The sort's progress line also ends with \r on the console.
    EXPECT_NE(sort.Out.find("100% - sorted 1 of 1...\r"), std::string::npos);
    EXPECT_FALSE(PathExists(temp / "Abort.vtl"));
}
