// Runs a user would not plan but meets: special files where pictures are expected, an
// output that names an input, concurrent and interrupted runs, a disk that runs full, values
// that cannot work and damaged or lying pictures. Each case states the exit code, the texts
// and the files left behind, as an independent reader (ffprobe) sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "avi/wave_fixtures.h"
#include "e2e/expected_text.h"
#include "platform/graphics/bitmap.h"
#include "support/command_output.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

const std::string Compile = " - IMAGE_TO_VIDEO_CLASS::CompileAVI()\n\n";

Args operator+(Args first, const Args& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void SaveBitmap(const std::string& path, int width, int height, int seed) {
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width * 3; ++x)
            row[x] = static_cast<uint8_t>(x * 5 + y * 3 + seed * 40);
    }
    fs::create_directories(fs::path(path).parent_path());
    bitmap.SaveToFile(path);
}

class HostileRun : public testing::Test {
  protected:
    void SetUp() override {
        if (!ProgramAvailable("ffprobe")) GTEST_SKIP() << "ffmpeg (ffprobe) is not installed";
    }
    // Pictures in/p1.bmp ... in/pN.bmp.
    void Pictures(int count, int width = 16, int height = 12) {
        for (int i = 1; i <= count; ++i)
            SaveBitmap(temp / ("in/p" + std::to_string(i) + ".bmp"), width, height, i);
    }
    // A run without windows, logging to run.log; Log holds the log afterwards.
    ToolResult Run(Args args, int timeoutSeconds = 30) {
        args.insert(args.end(), {"-hew", "-lf", "run.log"});
        ToolResult run = RunTool(args, temp.Path(), timeoutSeconds);
        Log = ReadFile(temp / "run.log");
        return run;
    }
    // The names in the run's folder, besides the pictures' folder and the log.
    Names Left() const {
        Names names = NamesIn(temp.Path());
        std::erase_if(names,
                      [](const std::string& name) { return name == "in" || name == "run.log"; });
        return names;
    }
    // Video frames an independent reader finds in File, or "unreadable".
    std::string Frames(const std::string& file) const {
        int code = 0;
        const std::string out =
            CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=nb_read_frames -of csv=p=0 '" +
                              (temp / file) + "' 2>/dev/null",
                          &code);
        if (code != 0 || out.empty()) return "unreadable";
        return out.substr(0, out.find('\n'));
    }
    // Runs the shell lines Script ("$1" is the tool) in a user and mount namespace of the
    // test's own, where folder small is a tmpfs of Size: a real disk that runs full, which
    // needs no privileges where the system allows such namespaces. The mount goes with the
    // namespace, so the script copies out what is to be looked at. False where no such
    // namespace can be had.
    bool OnASmallDisk(const std::string& Size, const std::string& Script) {
        fs::remove_all(temp / "small");
        fs::create_directories(temp / "small");
        WriteFile(temp / "full.sh", "mount -t tmpfs -o size=" + Size + " tmpfs small || exit 99\n" +
                                        Script + "\nexit 0\n");
        int code = 0;
        CommandOutput("cd '" + temp.Path() + "' && unshare --user --map-root-user --mount sh " +
                          "full.sh '" + ToolPath() + "' 2>/dev/null",
                      &code);
        return code == 0;
    }
    void MakeFifo(const std::string& name) {
        fs::create_directories(fs::path(temp / name).parent_path());
        ASSERT_EQ(::mkfifo((temp / name).c_str(), 0600), 0);
    }

    TempFolder temp;
    std::string Log;
};

} // namespace

// A pipe, where the tool expects a file to read, would block the run for good.
TEST_F(HostileRun, SpecialFilesAreRefusedWithoutWaiting) {
    const std::string notRegular = ". It is not a regular file";
    struct Case {
        std::string name;
        std::string fifo;
        Args args;
        int code;
        std::string text;    // in the log
        std::string console; // on the console only
        Names left;
    } cases[] = {
        {"a pipe among the pictures is not listed",
         "in/zz.bmp",
         {"/p", "in", "out.avi"},
         0,
         "\n3 image paths loaded from input folder.\n",
         "",
         {"out.avi"}},
        {"list file",
         "list.txt",
         {"/t", "list.txt", "out.avi"},
         18,
         "\nERROR: Unable to open input file. Please make sure that the file is accessible and "
         "that no other programs are using it. - IMAGE_TO_VIDEO_CLASS::AddImagesFromFile()\n\n",
         "",
         {"list.txt"}},
        {"picture named by a list file",
         "pipe.bmp",
         {"/t", "pipes.txt", "out.avi"},
         21,
         "\nERROR: Unable to load image file \"pipe.bmp\". - IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n",
         "\nERROR: Cannot open file pipe.bmp" + notRegular,
         {"pipe.bmp", "pipes.txt"}},
        {"sound",
         "sound.wav",
         {"/p", "in", "out.avi", "-ia", "sound.wav"},
         21,
         "\n\nERROR: Unable to add WAV file. The audio file cannot be read." + Compile,
         "",
         {"out.avi", "sound.wav"}},
        {"background picture",
         "back.bmp",
         {"/p", "in", "out.avi", "-bgi", "back.bmp"},
         21,
         "\n\nERROR: Unable to load background file. Please make sure the disk is accessible." +
             Compile,
         "\nERROR: Cannot open file back.bmp" + notRegular,
         {"back.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(temp.Path());
        fs::create_directories(temp.Path());
        Pictures(3);
        MakeFifo(c.fifo);
        WriteFile(temp / "pipes.txt", "1 \"pipe.bmp\"");
        if (c.args[1] != "pipes.txt") fs::remove(temp / "pipes.txt");
        const ToolResult run = Run(c.args + Args{"-hcd", "DIB"}, 20);
        EXPECT_EQ(run.ExitCode, c.code) << run.Out;
        EXPECT_NE(Log.find(c.text), std::string::npos) << Log;
        EXPECT_NE(run.Out.find(c.console), std::string::npos) << run.Out;
        EXPECT_EQ(Left(), c.left);
        if (c.code == 0) {
            EXPECT_EQ(Frames("out.avi"), "3");
        }
    }
}

// The output is deleted and replaced: when it names an input, by any spelling or link, the
// run is refused before anything is touched.
TEST_F(HostileRun, AnOutputOrLogThatNamesAnInputIsRefused) {
    const auto isInput = [](const std::string& input) {
        return "\n\nERROR: The output file is also an input of this run (" + input +
               "). Writing it would destroy that input. Please choose a different output file "
               "name." +
               Compile;
    };
    const std::string special =
        "\n\nERROR: The output file name \"pipe.avi\" names a pipe, device or socket, not a file. "
        "Please choose a different output file name." +
        Compile;
    // A folder cannot be replaced by a file: the output's creation fails as it always did.
    const std::string folder = "\n\nERROR: Unable to create AVI file. Please make sure the disk "
                               "is writable and that the file is not already in use." +
                               Compile;
    struct Case {
        Args args;
        int code;
        std::string text;
    } cases[] = {
        {{"/p", "in", "in/p2.bmp"}, 21, isInput("in/p2.bmp")},
        {{"/p", "in", "./in/../in/p2.bmp"}, 21, isInput("in/p2.bmp")},
        {{"/p", "in", "link.avi"}, 21, isInput("in/p1.bmp")},
        {{"/p", "in", "hard.avi"}, 21, isInput("in/p3.bmp")},
        {{"/t", "list.txt", "list.txt"}, 21, isInput("list.txt")},
        {{"/p", "in", "sound.wav", "-ia", "sound.wav"}, 21, isInput("sound.wav")},
        {{"/p", "in", "back.bmp", "-bgi", "back.bmp"}, 21, isInput("back.bmp")},
        {{"/p", "in", "pipe.avi"}, 21, special},
        {{"/p", "in", "in"}, 21, folder},
    };
    Pictures(3);
    fs::create_symlink("in/p1.bmp", temp / "link.avi");
    fs::create_hard_link(temp / "in/p3.bmp", temp / "hard.avi");
    MakeFifo("pipe.avi");
    SaveBitmap(temp / "back.bmp", 4, 4, 9);
    WriteFile(temp / "list.txt", "1 \"in/p1.bmp\"");
    WriteFile(temp / "sound.wav",
              WaveBuilder().Format(1, 1, 8000, 16).Data(Samples(64)).FileText());
    std::vector<std::string> before;
    for (const char* name :
         {"in/p1.bmp", "in/p2.bmp", "in/p3.bmp", "back.bmp", "list.txt", "sound.wav"})
        before.push_back(ReadFile(temp / name));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const ToolResult run = Run(c.args + Args{"-hcd", "DIB"});
        EXPECT_EQ(run.ExitCode, c.code);
        EXPECT_TRUE(Log.ends_with(c.text + expected::ExitAborted)) << Log;
        EXPECT_EQ(Log.find("Deleting existing"), std::string::npos);
    }
    size_t i = 0;
    for (const char* name :
         {"in/p1.bmp", "in/p2.bmp", "in/p3.bmp", "back.bmp", "list.txt", "sound.wav"})
        EXPECT_EQ(ReadFile(temp / name), before[i++]) << name << " was changed";
    EXPECT_TRUE(fs::is_symlink(temp / "link.avi"));
    EXPECT_TRUE(fs::is_fifo(temp / "pipe.avi"));
    EXPECT_EQ(Left(),
              (Names{"back.bmp", "hard.avi", "link.avi", "list.txt", "pipe.avi", "sound.wav"}));

    // A GIF output is refused the same way.
    const ToolResult gif = Run({"/p", "in", "in/p2.bmp", "-gif", "0", "0", "0"});
    EXPECT_EQ(gif.ExitCode, 20);
    EXPECT_TRUE(Log.ends_with("\n\nERROR: The output file is also an input of this run "
                              "(in/p2.bmp). Writing it would destroy that input. Please choose a "
                              "different output file name. - IMAGE_TO_VIDEO_CLASS::CompileGIF()"
                              "\n\n" +
                              expected::ExitAborted))
        << Log;
    EXPECT_EQ(ReadFile(temp / "in/p2.bmp"), before[1]);

    // The log is emptied when it opens, so naming the output there is refused at once.
    const ToolResult log =
        RunTool({"/p", "in", "in/p1.bmp", "-hew", "-lf", "in/p1.bmp"}, temp.Path());
    EXPECT_EQ(log.ExitCode, 4);
    EXPECT_EQ(log.Out, "\nERROR: The log file and the output file are the same file. Please "
                       "choose a different log file name. - main()\n\n\n" +
                           expected::ExitAborted);
    EXPECT_EQ(ReadFile(temp / "in/p1.bmp"), before[0]);

    // So is a log that names an input the command line gives.
    struct LogCase {
        Args args;
        const char* input;
    } logCases[] = {
        {{"/t", "list.txt", "out.avi", "-lf", "./list.txt"}, "list.txt"},
        {{"/p", "in", "out.avi", "-ia", "sound.wav", "-lf", "sound.wav"}, "sound.wav"},
        {{"/p", "in", "out.avi", "-LF", "link.avi", "-bgi", "in/p1.bmp"}, "in/p1.bmp"},
    };
    for (const LogCase& c : logCases) {
        SCOPED_TRACE(c.input);
        const ToolResult refused = RunTool(c.args + Args{"-hew", "-hcd", "DIB"}, temp.Path());
        EXPECT_EQ(refused.ExitCode, 4);
        EXPECT_EQ(refused.Out, std::string("\nERROR: The log file is also an input of this run (") +
                                   c.input +
                                   "). Opening it would empty that input. Please choose a "
                                   "different log file name. - main()\n\n\n" +
                                   expected::ExitAborted);
    }
    // The pictures are not known yet when the log opens: a log that holds a picture is
    // refused, whether the run would read it or not.
    const ToolResult picture =
        RunTool({"/p", "in", "out.avi", "-hew", "-hcd", "DIB", "-lf", "back.bmp"}, temp.Path());
    EXPECT_EQ(picture.ExitCode, 4);
    EXPECT_EQ(picture.Out, "\nERROR: The log file \"back.bmp\" holds a picture. Opening it "
                           "would empty it. Please choose a different log file name. - "
                           "main()\n\n\n" +
                               expected::ExitAborted);
    i = 0;
    for (const char* name :
         {"in/p1.bmp", "in/p2.bmp", "in/p3.bmp", "back.bmp", "list.txt", "sound.wav"})
        EXPECT_EQ(ReadFile(temp / name), before[i++]) << name << " was changed";
    // A list file under /p is no input, so a log may take its name.
    EXPECT_EQ(
        RunTool({"/p", "in", "out.avi", "/t", "list.txt", "-lf", "list.txt", "-hew", "-hcd", "DIB"},
                temp.Path())
            .ExitCode,
        0);
}

// A run stopped from outside ends at its next stopping point as it does for the abort
// marker, with a complete file; a run that is killed outright leaves only its temporary
// file, which plays up to where it ends, and never a broken file under the output's name.
TEST_F(HostileRun, InterruptedRunsLeaveAWholeFileOrNone) {
    struct Case {
        const char* name;
        int signal;
        int code;
    } cases[] = {{"request to end", SIGTERM, 21},
                 {"console interrupt", SIGINT, 21},
                 {"killed", SIGKILL, -1}};
    Pictures(1, 8, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Left())
            fs::remove(temp / name);
        fs::remove(temp / "run.log");
        // A million frames of one picture: far more than the run gets to write.
        const ToolResult run = RunToolAndSignal(
            {"/p", "in", "out.avi", "-hcd", "DIB", "-rt", "1000000", "-hew", "-lf", "run.log"},
            temp.Path(),
            [this] {
                return ReadFile(temp / "run.log").find("Compiled 1000 of") != std::string::npos;
            },
            c.signal);
        Log = ReadFile(temp / "run.log");
        EXPECT_EQ(run.ExitCode, c.code);
        const size_t last = Log.rfind("Compiled ");
        ASSERT_NE(last, std::string::npos);
        const int logged = std::stoi(Log.substr(last + 9));
        EXPECT_GE(logged, 1000);
        const Names left = Left();
        ASSERT_EQ(left.size(), 1u);
        if (c.signal == SIGKILL) {
            EXPECT_TRUE(left[0].starts_with(".out.avi.") && left[0].ends_with(".tmp")) << left[0];
            EXPECT_GE(std::stoi("0" + Frames(left[0])), logged) << Frames(left[0]);
        } else {
            EXPECT_TRUE(Log.ends_with("\n\nAborted per user request." + expected::ExitAborted))
                << Log.substr(Log.size() - 200);
            EXPECT_EQ(left[0], "out.avi");
            EXPECT_EQ(Frames("out.avi"), std::to_string(logged))
                << "every frame written is in the completed file";
        }
    }
}

// A disk without room for the file's headers, or for its sound, ends the run at once: the
// pictures are not gone through, the sound is not said to be added, and no file is left.
TEST_F(HostileRun, NoRoomForTheHeadersOrTheSoundEndsTheRunAtOnce) {
    Pictures(3, 64, 48);
    WriteFile(temp / "sound.wav",
              WaveBuilder().Format(1, 1, 8000, 16).Data(Samples(100000)).FileText());
    struct Case {
        const char* what;
        const char* size;
        const char* sound;
    } cases[] = {{"headers", "4k", ""}, {"sound", "64k", " -ia sound.wav"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!OnASmallDisk(c.size, std::string("\"$1\" /p in small/out.avi -sf -hcd DIB -hew -lf "
                                              "run.log") +
                                      c.sound +
                                      " >/dev/null 2>&1\necho $? > code.txt\nls -A small > "
                                      "left.txt"))
            GTEST_SKIP() << "no file system can be mounted here without privileges";
        Log = ReadFile(temp / "run.log");
        EXPECT_EQ(ReadFile(temp / "code.txt"), "21\n") << Log;
        EXPECT_EQ(ReadFile(temp / "left.txt"), "");
        EXPECT_TRUE(Log.ends_with("\n\nERROR: Unable to complete the AVI file. Please make sure "
                                  "the disk is not full and is accessible. - "
                                  "IMAGE_TO_VIDEO_CLASS::CompileAVI()\n\n" +
                                  expected::ExitAborted))
            << Log;
        EXPECT_EQ(Log.find("Compiled 1 of 3"), std::string::npos) << Log;
        EXPECT_EQ(Log.find("Audio file added."), std::string::npos);
    }
}

// A log the disk cannot take is said to be incomplete, and the run ends with a warning.
TEST_F(HostileRun, ALogTheDiskCannotTakeIsSaidToBeIncomplete) {
    Pictures(3, 8, 6);
    if (!OnASmallDisk("4k", "\"$1\" /p in out.avi -hcd DIB -rt 200 -hew -lf small/run.log "
                            ">out.txt 2>&1\necho $? > code.txt"))
        GTEST_SKIP() << "no file system can be mounted here without privileges";
    const std::string out = ReadFile(temp / "out.txt");
    EXPECT_EQ(ReadFile(temp / "code.txt"), "1\n") << out;
    EXPECT_TRUE(out.ends_with("\nWARNING: The log file could not be written completely. Please "
                              "make sure the disk is not full. - main()\n\n\nExit - Warnings 1"))
        << out.substr(out.size() > 300 ? out.size() - 300 : 0);
    EXPECT_EQ(Frames("out.avi"), "600");
}

// A console reader that goes away early (| head) leaves the run to finish: its writes to
// the console fail, and its file and log are complete.
TEST_F(HostileRun, AConsoleClosedEarlyDoesNotEndTheRun) {
    Pictures(3);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const std::string tool = ToolPath();
    const std::string folder = temp.Path();
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        ::dup2(fds[1], STDOUT_FILENO);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execl(tool.c_str(), tool.c_str(), "/p", "in", "out.avi", "-hcd", "DIB", "-hew", "-lf",
                "run.log", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ReadFile(temp / "run.log").ends_with("Exit - Success"));
    EXPECT_EQ(Frames("out.avi"), "3");
}

// Two runs on one output: each writes its own file whole and puts it in place in one step,
// so the output is one run's video, never a mix of both.
TEST_F(HostileRun, ConcurrentRunsOnOneOutputDoNotMix) {
    Pictures(3, 16, 12);
    for (int i = 1; i <= 3; ++i)
        SaveBitmap(temp / ("in2/q" + std::to_string(i) + ".bmp"), 20, 10, i);
    ToolResult first, second;
    std::thread a([&] {
        first =
            RunTool({"/p", "in", "out.avi", "-hcd", "DIB", "-rt", "200", "-hew", "-lf", "a.log"},
                    temp.Path());
    });
    std::thread b([&] {
        second =
            RunTool({"/p", "in2", "out.avi", "-hcd", "DIB", "-rt", "150", "-hew", "-lf", "b.log"},
                    temp.Path());
    });
    a.join();
    b.join();
    EXPECT_EQ(first.ExitCode, 0) << ReadFile(temp / "a.log");
    EXPECT_EQ(second.ExitCode, 0) << ReadFile(temp / "b.log");
    EXPECT_EQ(Left(), (Names{"a.log", "b.log", "in2", "out.avi"}));
    const std::string shape = CommandOutput("ffprobe -v error -count_frames -select_streams v:0 "
                                            "-show_entries stream=width,nb_read_frames -of "
                                            "csv=p=0 '" +
                                            (temp / "out.avi") + "' 2>/dev/null");
    EXPECT_TRUE(shape == "16,600\n" || shape == "20,450\n") << shape;
}

// A real disk that runs full (skipped where no namespace can be had): the frames that fit
// make a complete file, those that do not are counted in the size-limit warning, and no
// temporary file is left.
TEST_F(HostileRun, ADiskThatRunsFullKeepsTheFramesThatFit) {
    Pictures(3, 64, 48);
    if (!OnASmallDisk("128k", "\"$1\" /p in small/out.avi -sf -hcd DIB -rt 10 -hew -lf run.log "
                              ">/dev/null 2>&1\necho $? > code.txt\nls -A small > left.txt\ncp "
                              "small/out.avi kept.avi 2>/dev/null"))
        GTEST_SKIP() << "no file system can be mounted here without privileges";
    Log = ReadFile(temp / "run.log");
    EXPECT_EQ(ReadFile(temp / "code.txt"), "1\n") << Log;
    EXPECT_EQ(ReadFile(temp / "left.txt"), "out.avi\n");
    const std::string frames = Frames("kept.avi");
    const int kept = std::atoi(frames.c_str());
    EXPECT_GT(kept, 0) << frames;
    EXPECT_LT(kept, 30) << "128 KiB take some fourteen frames of 9 KiB";
    EXPECT_NE(Log.find("\nWARNING: " + std::to_string(30 - kept) +
                       " frames could not be written to the AVI file. - "
                       "IMAGE_TO_VIDEO_CLASS::CompileAVI()\n"),
              std::string::npos)
        << Log;
    EXPECT_TRUE(Log.ends_with("\n100% - Process completed successfuly.\n\nExit - Warnings 1"))
        << Log;
    // The frames are the pictures, ten of each, whole.
    std::string expected;
    for (int i = 0; i < kept; ++i)
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64 * 3; ++x)
                expected += static_cast<char>(x * 5 + y * 3 + (i / 10 + 1) * 40);
    EXPECT_TRUE(CommandOutput("ffmpeg -v error -i '" + (temp / "kept.avi") +
                              "' -map 0:v -f rawvideo -pix_fmt bgr24 - 2>/dev/null") == expected);
}

TEST_F(HostileRun, ACompileThatWritesNoFrameFails) {
    Pictures(1);
    const ToolResult run = Run({"/p", "in", "out.avi", "-hcd", "DIB", "-rt", "0.5"});
    EXPECT_EQ(run.ExitCode, 21);
    EXPECT_TRUE(Log.ends_with("\n\nERROR: No frames were written to the AVI file. Please make sure "
                              "the repeat value (-rt, or -ds with -fps) gives the pictures at "
                              "least one frame." +
                              Compile + expected::ExitAborted))
        << Log;
    EXPECT_EQ(Left(), Names{}) << "no file without frames, no temporary file";
}

// An interrupt typed while a question waits on the terminal answers it as cancelled.
TEST_F(HostileRun, AnInterruptEndsAQuestionOnTheTerminal) {
    Pictures(2);
    const ToolResult run = RunToolOnTerminal({"/p", "in", "out.avi", "-hew"}, temp.Path(),
                                             {{"Compressor 1-", "\x03"}});
    EXPECT_EQ(run.ExitCode, 21);
    EXPECT_NE(run.Out.find("Aborted per user request at codec dialog."), std::string::npos)
        << run.Out;
    EXPECT_EQ(Left(), Names{});
}

// A sound stream whose byte rate is 0 or passes 32 bits makes a file no player opens, the
// video included: such a WAV is refused like any invalid one.
TEST_F(HostileRun, SoundHeadersThatCannotPlayAreRefused) {
    Pictures(2);
    struct Case {
        const char* name;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        int code;
    } cases[] = {{"sample rate 0", 1, 0, 16, 21},
                 {"byte rate past 32 bits", 8, 600000000, 32, 21},
                 {"a plain one", 1, 8000, 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(temp / "sound.wav",
                  WaveBuilder().Format(1, c.channels, c.rate, c.bits).Data(Samples(64)).FileText());
        const ToolResult run = Run({"/p", "in", "out.avi", "-hcd", "DIB", "-ia", "sound.wav"});
        EXPECT_EQ(run.ExitCode, c.code);
        if (c.code != 0) {
            EXPECT_TRUE(
                Log.ends_with("\n\nERROR: Unable to add WAV file. Please make sure that the "
                              "audio file is a valid PCM WAV file." +
                              Compile + expected::ExitAborted))
                << Log;
        }
        // The video stream was made before the sound was refused: its file is left, and a
        // player opens it.
        EXPECT_EQ(Left(), (Names{"out.avi", "sound.wav"}));
        EXPECT_EQ(Frames("out.avi"), c.code == 0 ? "2" : "N/A");
    }
}

// Damaged JPEG data that the decoder reads past gives a picture, and a counted warning that
// names the file, whether it was read ahead or not; the first picture is read twice when
// it gives the frame size, and warned of once.
TEST_F(HostileRun, DamagedJpegDataIsSaid) {
    std::string jpeg = ReadFile(std::string(VNTRL_PICTURE_DATA) + "/jpeg/baseline.jpg");
    ASSERT_EQ(jpeg.substr(20, 2), "\xFF\xDB");
    jpeg.insert(20, "\x01\x02\x03", 3);
    const auto warning = [](const std::string& path) {
        return "\nWARNING: The image file \"" + path +
               "\" holds damaged data (Corrupt JPEG data: 3 extraneous bytes before marker "
               "0xdb). It was used as far as it could be read. - "
               "IMAGE_TO_VIDEO_CLASS::LoadImage()\n";
    };
    Pictures(2, 48, 32);
    WriteFile(temp / "in/p0.jpg", jpeg); // first
    WriteFile(temp / "in/p9.jpg", jpeg); // read ahead
    for (const Args& size : {Args{"-w", "32", "-h", "24"}, Args{}}) {
        SCOPED_TRACE(size.empty() ? "size from the damaged picture" : "size given");
        const ToolResult run = Run(Args{"/p", "in", "out.avi", "-hcd", "DIB", "-sf"} + size);
        EXPECT_EQ(run.ExitCode, 1);
        for (const char* path : {"in/p0.jpg", "in/p9.jpg"}) {
            const size_t at = Log.find(warning(path));
            EXPECT_NE(at, std::string::npos) << Log;
            EXPECT_EQ(Log.find(warning(path), at + 1), std::string::npos) << "warned of once";
            EXPECT_NE(run.Out.find(warning(path)), std::string::npos);
        }
        EXPECT_TRUE(Log.ends_with("\n\nExit - Warnings 2")) << Log;
        EXPECT_EQ(Frames("out.avi"), "4");
    }
}

namespace {

// The JPEG file with the picture size in its frame header replaced.
std::string JpegClaiming(std::string jpeg, uint16_t width, uint16_t height) {
    for (size_t at = 2; at + 9 < jpeg.size();) {
        const auto marker = static_cast<uint8_t>(jpeg[at + 1]);
        const size_t length =
            (static_cast<uint8_t>(jpeg[at + 2]) << 8) | static_cast<uint8_t>(jpeg[at + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            jpeg[at + 5] = static_cast<char>(height >> 8);
            jpeg[at + 6] = static_cast<char>(height);
            jpeg[at + 7] = static_cast<char>(width >> 8);
            jpeg[at + 8] = static_cast<char>(width);
            return jpeg;
        }
        at += 2 + length;
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The PNG file with the picture size in its header chunk replaced, its check sum made good.
std::string PngClaiming(std::string png, uint32_t width, uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const uint32_t crc = Crc32(png.substr(12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

// A BMP header claiming Width x Height at Bits per pixel, followed by Data.
std::string BmpClaiming(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                        const std::string& data) {
    std::string bmp = "BM";
    const auto put = [&bmp](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(static_cast<uint32_t>(54 + data.size()), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(bits, 2);
    put(compression, 4);
    bmp += std::string(20, '\0');
    return bmp + data;
}

} // namespace

// A small file that claims a huge picture is refused before the picture is allocated, and
// so is a picture with a side beyond 65535 pixels: the run takes no more memory than a
// plain one.
TEST_F(HostileRun, PicturesThatClaimMoreThanTheirFileHoldsAreRefusedCheaply) {
    const std::string data = VNTRL_PICTURE_DATA;
    const std::string jpeg = ReadFile(data + "/jpeg/baseline.jpg");
    const std::string progressive = ReadFile(data + "/jpeg/progressive.jpg");
    const std::string png = ReadFile(data + "/png/palette.png");
    struct Case {
        const char* name;
        std::string file;
        std::string why; // on the console
    } cases[] = {
        {"p0.bmp", BmpClaiming(18900, 18900, 24, 0, std::string(4, '\0')),
         "Invalid BMP picture: the file is too short for a picture of 18900 x 18900 pixels"},
        {"p0.bmp", BmpClaiming(30000, 30000, 8, 1, std::string(1046, '\0')),
         "Invalid BMP picture: the file is too short for a picture of 30000 x 30000 pixels"},
        {"p0.bmp", BmpClaiming(30000, 30000, 8, 1, std::string("\x00\x01", 2)),
         "Invalid BMP picture: the file is too short for a picture of 30000 x 30000 pixels"},
        {"p0.jpg", JpegClaiming(jpeg, 18000, 18000),
         "Invalid JPEG picture: the file is too short for a picture of 18000 x 18000 pixels"},
        {"p0.jpg", JpegClaiming(progressive, 18000, 18000),
         "Invalid JPEG picture: the file is too short for a picture of 18000 x 18000 pixels"},
        {"p0.png", PngClaiming(png, 16000, 16000),
         "Invalid PNG picture: the file is too short for a picture of 16000 x 16000 pixels"},
        {"p0.png", PngClaiming(png, 70000, 2),
         "PNG picture of 70000 x 2 pixels is too large to load: a side may have at most 65535 "
         "pixels"},
    };
    Pictures(2);
    const ToolResult plain = Run({"/p", "in", "out.avi", "-hcd", "DIB", "-sf"});
    ASSERT_EQ(plain.ExitCode, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteFile(temp / ("in/" + std::string(c.name)), c.file);
        const ToolResult run = Run({"/p", "in", "out.avi", "-hcd", "DIB", "-sf", "-w", "16", "-h",
                                    "12", "-sem", "*.bmp,*.jpg,*.png"});
        fs::remove(temp / ("in/" + std::string(c.name)));
        EXPECT_EQ(run.ExitCode, 21);
        EXPECT_NE(run.Out.find("\nERROR: " + c.why), std::string::npos) << run.Out;
        EXPECT_TRUE(Log.ends_with("\nERROR: Unable to load image file \"in/" + std::string(c.name) +
                                  "\". - IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n" +
                                  expected::ExitAborted))
            << Log;
        EXPECT_EQ(Left(), Names{}) << "the first picture failed: no file";
        EXPECT_LT(run.PeakMemoryKiB, plain.PeakMemoryKiB + 20 * 1024)
            << "peak " << run.PeakMemoryKiB << " KiB, a plain run " << plain.PeakMemoryKiB;
    }
}

// A file name may hold any byte; shown as it is, one could garble or steer the terminal.
TEST_F(HostileRun, UnprintableBytesInPathsAreShownEscaped) {
    Pictures(1);
    fs::copy_file(temp / "in/p1.bmp", temp / "in/a\x1B[31mb.bmp");
    WriteFile(temp / "in/\x01z.bmp", "BM");
    const ToolResult folder = Run({"/p", "in", "out.avi", "-hcd", "DIB", "-sf"});
    EXPECT_EQ(folder.ExitCode, 21);
    for (const std::string& text : {std::string("\nLoaded file path 2: in/a\\x1b[31mb.bmp"),
                                    std::string("\nERROR: Unable to load image file "
                                                "\"in/\\x01z.bmp\". - "
                                                "IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n")})
        EXPECT_NE(Log.find(text), std::string::npos) << text << "\n" << Log;
    EXPECT_NE(folder.Out.find("\nERROR: Unable to load image file \"in/\\x01z.bmp\""),
              std::string::npos);
    for (const std::string& shown : {folder.Out, Log}) {
        EXPECT_EQ(shown.find('\x1B'), std::string::npos);
        EXPECT_EQ(shown.find('\x01'), std::string::npos);
    }

    WriteFile(temp / "list.txt", "2 \"in/p1.bmp\" \"in/gone\xFF.bmp\"");
    const ToolResult list = Run({"/t", "list.txt", "out.avi", "-hcd", "DIB"});
    EXPECT_EQ(list.ExitCode, 1);
    EXPECT_NE(Log.find("\nLoaded file path 2 of 2: in/gone\\xff.bmp\nWARNING: file "
                       "\"in/gone\\xff.bmp\" does not exist. File skipped. - "
                       "IMAGE_TO_VIDEO_CLASS::AddImagesFromFile()\n"),
              std::string::npos)
        << Log;

    // The GIF compile's lines name their pictures the same way, so no name forges a line.
    fs::remove(temp / "in/\x01z.bmp");
    fs::copy_file(temp / "in/p1.bmp", temp / "in/c\n\nExit - Success.bmp");
    const ToolResult gif = Run({"/p", "in", "out.gif", "-sf", "-gif", "0", "0", "0"});
    EXPECT_EQ(gif.ExitCode, 0) << Log;
    EXPECT_NE(Log.find("Compiled 1 of 3: in/a\\x1b[31mb.bmp\n"), std::string::npos) << Log;
    EXPECT_NE(Log.find("Compiled 2 of 3: in/c\\x0a\\x0aExit - Success.bmp\n"), std::string::npos);
    EXPECT_EQ(Log.find('\x1B'), std::string::npos);
    EXPECT_EQ(Log.find("\nExit - Success\n"), std::string::npos);

    // Names from the command line too.
    const ToolResult named = Run({"/p", "in", "x\nExit - Success\n.avi", "-hcd", "DIB"});
    EXPECT_EQ(named.ExitCode, 0) << Log;
    EXPECT_NE(Log.find("\nCreating AVI file: x\\x0aExit - Success\\x0a.avi...\n"),
              std::string::npos)
        << Log;
    EXPECT_EQ(Log.find("\nExit - Success\n"), std::string::npos);

    MakeFifo("p\x1B.avi");
    const ToolResult pipe = Run({"/p", "in", "p\x1B.avi", "-hcd", "DIB"});
    EXPECT_EQ(pipe.ExitCode, 21);
    EXPECT_NE(Log.find("The output file name \"p\\x1b.avi\" names a pipe"), std::string::npos)
        << Log;
}

// Windows editors start UTF-8 text with a byte-order mark; the count follows it.
TEST_F(HostileRun, AListFileWithAByteOrderMarkIsRead) {
    Pictures(2);
    WriteFile(temp / "list.txt", "\xEF\xBB\xBF"
                                 "2\r\n\"in/p1.bmp\"\r\n\"in/p2.bmp\"\r\n");
    const ToolResult run = Run({"/t", "list.txt", "out.avi", "-hcd", "DIB"});
    EXPECT_EQ(run.ExitCode, 0) << Log;
    EXPECT_NE(Log.find("\n\n2 image paths loaded from file.\n"), std::string::npos);
    EXPECT_EQ(Frames("out.avi"), "2");
}

// Values that cannot work are refused where they are read: a warning, and the default is
// used. A frame size or frame count no AVI file can hold ends the run before any file is
// made, naming the limits.
TEST_F(HostileRun, ValuesThatCannotWorkAreRefused) {
    const std::string fps = "\nWARNING: FPS must be from 0.00024 to 42949.67. Using default.";
    const std::string repeat = "\nWARNING: Number of times to repeat each frame must be greater "
                               "than zero. Using default.";
    const std::string seconds =
        "\nWARNING: Seconds to display each frame must be greater than zero. Using default.";
    const auto size = [](const std::string& shape) {
        return "\n\nERROR: The output frame size of " + shape +
               " pixels is not valid. Width and height must be from 1 to 32767 pixels, and a "
               "frame may take at most 1024 MB." +
               Compile;
    };
    struct Case {
        Args values;
        int code;
        std::string text;
    } cases[] = {
        {{"-fps", "1e6"}, 1, fps},
        {{"-fps", "1e308"}, 1, fps},
        {{"-fps", "1e-300"}, 1, fps},
        {{"-fps", "0.0001"}, 1, fps},
        {{"-rt", "0"}, 1, repeat},
        {{"-rt", "-2"}, 1, repeat},
        {{"-rt", "1e400"}, 1, repeat},
        {{"-ds", "0"}, 1, seconds},
        {{"-ds", "-1"}, 1, seconds},
        {{"-ds", "1e999"}, 1, seconds},
        {{"-rt", "1e9"},
         21,
         "\n\nERROR: A repeat value of 1000000000.000000 gives 3000000000 frames for 3 pictures, "
         "more than the 2147483647 an AVI file can count. Please use a smaller repeat value or "
         "display time." +
             Compile},
        {{"-w", "0"}, 21, size("0 x 12")},
        {{"-w", "-5"}, 21, size("-5 x 12")},
        {{"-h", "-100"}, 21, size("16 x -100")},
        {{"-w", "abc"}, 21, size("0 x 12")},
        {{"-hcd", "MJPG", "-w", "65535"}, 21, size("65535 x 12")},
        {{"-w", "30000", "-h", "30000"}, 21, size("30000 x 30000")},
    };
    Pictures(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values[0] + " " + c.values[1]);
        fs::remove(temp / "out.avi");
        const ToolResult run = Run(Args{"/p", "in", "out.avi", "-hcd", "DIB"} + c.values);
        EXPECT_EQ(run.ExitCode, c.code);
        EXPECT_NE(Log.find(c.text), std::string::npos) << Log;
        if (c.code == 1) {
            // The defaults: one frame a picture at 29.97 frames per second.
            EXPECT_TRUE(Log.ends_with("\n\nExit - Warnings 1"));
            EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v:0 -count_frames "
                                    "-show_entries stream=r_frame_rate,nb_read_frames -of "
                                    "csv=p=0 '" +
                                    (temp / "out.avi") + "' 2>/dev/null"),
                      "2996999/100000,3\n");
        } else {
            EXPECT_TRUE(Log.ends_with(c.text + expected::ExitAborted));
            EXPECT_EQ(Log.find("Creating AVI file"), std::string::npos);
            EXPECT_EQ(Left(), Names{});
        }
    }
}

namespace {

// The paths that follow Head in the log, each up to Tail.
Names PathsAfter(const std::string& Log, const std::string& Head, const std::string& Tail) {
    Names paths;
    for (size_t at = Log.find(Head); at != std::string::npos; at = Log.find(Head, at)) {
        at += Head.size();
        const size_t end = Log.find(Tail, at);
        if (end == std::string::npos) break;
        paths.push_back(Log.substr(at, end - at));
    }
    return paths;
}

bool Holds(const Names& Paths, const std::string& Path) {
    return std::find(Paths.begin(), Paths.end(), Path) != Paths.end();
}

} // namespace

// Every picture of the outside corpus, damaged ones included, goes through one GIF run, and
// every one that loads through one AVI run. Each run ends with the exit code its warnings
// call for, and an independent reader counts a frame for every picture.
TEST_F(HostileRun, EveryOutsidePictureRunsThroughBothCompiles) {
    const Args size = {"-w", "160", "-h", "120"};
    const ToolResult gif = Run(
        Args{"/p", VNTRL_CORPUS_DIR, "all.gif", "-subf", "-sf", "-gif", "0", "0", "0"} + size, 600);
    const Names pictures = PathsAfter(Log, " - Compiled ", "\n");
    ASSERT_GT(pictures.size(), 300u) << Log;
    const Names refused = PathsAfter(Log, "\nERROR: Unable to load image file \"",
                                     "\". - IMAGE_TO_VIDEO_CLASS::LoadImage()");
    const Names damaged = PathsAfter(Log, "\nWARNING: The image file \"", "\" holds damaged data");
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(gif.ExitCode, 1);
    EXPECT_NE(Log.find("\nWARNING: " + std::to_string(refused.size()) +
                       " images could not be loaded; their frames show only the background."),
              std::string::npos);
    EXPECT_TRUE(Log.ends_with("\n\nExit - Warnings " + std::to_string(damaged.size() + 1)))
        << Log.substr(Log.size() - 200);
    EXPECT_EQ(Frames("all.gif"), std::to_string(pictures.size()));

    std::string list;
    size_t loaded = 0, loadedDamaged = 0;
    for (const std::string& line : pictures) {
        const std::string path = line.substr(line.find(": ") + 2);
        if (Holds(refused, path)) continue;
        list += "\"" + path + "\"\n";
        ++loaded;
        loadedDamaged += Holds(damaged, path);
    }
    WriteFile(temp / "list.txt", std::to_string(loaded) + "\n" + list);
    const ToolResult avi = Run(Args{"/t", "list.txt", "all.avi", "-hcd", "DIB"} + size, 600);
    EXPECT_EQ(avi.ExitCode, loadedDamaged == 0 ? 0 : 1) << Log.substr(Log.size() - 200);
    EXPECT_EQ(Log.find("Unable to load image file"), std::string::npos);
    EXPECT_EQ(Frames("all.avi"), std::to_string(loaded));
}
