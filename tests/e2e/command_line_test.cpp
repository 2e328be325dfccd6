/*
 * End-to-end tests that start the built command-line tool with a fresh temporary folder as its
 * working folder and check three things it leaves behind: the exit code, the console output (Out)
 * and the error-window text (Err). Every test goes through the CommandLine fixture's Run, so
 * relative names such as out.avi, run.log and Abort.vtl resolve inside that folder. Expected texts
 * come from literals or from the shared pieces in expected_text.h. The tests cover the help and
 * version words, missing or bad required and startup commands, log-file handling, output-folder
 * checks, option errors, warnings, and the Abort.vtl marker.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/expected_text.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace {

using Args = std::vector<std::string>;

// Each test gets its own TempFolder, so files written by one run, such as a log or a marker, never
// reach another test.
class CommandLine : public testing::Test {
  protected:
    // Passing temp.Path() as the folder makes relative paths in the arguments resolve inside the
    // test's own folder; OutputFolderChecks relies on this when it finds sub/dir created under
    // temp.
    ToolResult Run(const Args& args) { return RunTool(args, temp.Path()); }
    TempFolder temp;
};

// The help text is compared byte for byte with a file under the compile-time VNTRL_TEST_DATA
// folder, so any change to the help screen must also update that file.
std::string HelpScreen() {
    return ReadFile(std::string(VNTRL_TEST_DATA) + "/help_screen.txt");
}

} // namespace

TEST_F(CommandLine, HelpWordsPrintTheHelpScreenOnly) {
    // Only the first argument is checked for a help word, and the check ignores case for HELP/help
    // and accepts ?, /? and --help. The last two argument lists show that a complete set of
    // commands after the help word changes nothing.
    for (const Args& args : {Args{"HELP"}, Args{"help"}, Args{"?"}, Args{"/?"}, Args{"--help"},
                             Args{"?", "/p", "x", "y.avi", "-lf", "l"},
                             Args{"--help", "/p", "x", "y.avi", "-lf", "l"}}) {
        const ToolResult run = Run(args);
        EXPECT_EQ(run.ExitCode, 0) << args[0];
        EXPECT_EQ(run.Out, HelpScreen()) << args[0];
        EXPECT_EQ(run.Err, "");
    }
    // If the arguments after the help word were parsed, "-lf l" would create a log file named l in
    // the test folder; its absence shows that parsing stopped at the help word.
    EXPECT_FALSE(PathExists(temp / "l")) << "nothing after the help word is read";
}

TEST_F(CommandLine, VersionPrintsOneLineOnly) {
    // The second list adds a full command after --version, to show that the version line wins just
    // as the help screen does.
    for (const Args& args : {Args{"--version"}, Args{"--version", "/p", "x", "y.avi", "-lf", "l"}}) {
        const ToolResult run = Run(args);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, "Vantrel_CL Version 1.0.0.0\n");
        EXPECT_EQ(run.Err, "");
    }
    EXPECT_FALSE(PathExists(temp / "l")) << "nothing after --version is read";
}

TEST_F(CommandLine, LongOptionsAnywhereButFirstAreOrdinaryArguments) {
    // Only the first argument is a help or version word; elsewhere they are ignored like
    // any unknown argument.
    const ToolResult run = Run({"/p", "missing", "out.avi", "--version", "--help", "-hew"});
    // Exit code 18 is the same code that a missing input folder produces in the other tests here,
    // so the run went past option parsing all the way to gathering, and the trailing --version,
    // --help and -hew were not treated as special.
    EXPECT_EQ(run.ExitCode, 18);
    EXPECT_EQ(run.Out.find("Vantrel_CL Version"), std::string::npos);
}

TEST_F(CommandLine, RequiredCommandErrors) {
    struct Case {
        Args args;
        int code;
        std::string out;
        std::string window;
    };
    // This text is compared exactly as the tool prints it, spacing included, and is reused for
    // both the console and the window expectation.
    const std::string noOutput =
        "\nNo output file name was specified. Pleasespecify an output file name. - main()\n\n";
    // "Help" with a capital H is not one of the help words, so it fails like any other lone
    // argument. "/P" shows that the input command is matched without regard to case. The texts for
    // codes 8 and 9 are identical: only the code separates "/p" as the second of two arguments (9)
    // from a lone "x" or "/t" (8).
    const Case cases[] = {
        {{"x"},
         8,
         expected::Initialized + expected::GettingRequired + expected::NoInput +
             expected::ExitAborted,
         expected::Window(expected::NoInput)},
        {{"Help"},
         8,
         expected::Initialized + expected::GettingRequired + expected::NoInput +
             expected::ExitAborted,
         expected::Window(expected::NoInput)},
        {{"/t"},
         8,
         expected::Initialized + expected::GettingRequired + expected::NoInput +
             expected::ExitAborted,
         expected::Window(expected::NoInput)},
        {{"x", "/p"},
         9,
         expected::Initialized + expected::GettingRequired + expected::NoInput +
             expected::ExitAborted,
         expected::Window(expected::NoInput)},
        {{"/P", "in"},
         10,
         expected::Initialized + expected::GettingRequired + noOutput + expected::ExitAborted,
         expected::Window(noOutput)},
        {{"/t", "list.txt"},
         10,
         expected::Initialized + expected::GettingRequired + noOutput + expected::ExitAborted,
         expected::Window(noOutput)},
    };
    for (const Case& c : cases) {
        const ToolResult run = Run(c.args);
        EXPECT_EQ(run.ExitCode, c.code) << c.args[0];
        EXPECT_EQ(run.Out, c.out) << c.args[0];
        // Err must equal the window form of the same message, so each of these errors is both
        // printed and shown in a window.
        EXPECT_EQ(run.Err, c.window) << c.args[0];
    }
}

TEST_F(CommandLine, HiddenWindowsNeverReachTheUser) {
    // Both all-lower and all-upper -hew keep the window text off Err. The run still fails with 8
    // because no /p or /t is given.
    for (const char* hew : {"-hew", "-HEW"}) {
        const ToolResult run = Run({"x", "y", hew});
        EXPECT_EQ(run.ExitCode, 8);
        EXPECT_EQ(run.Err, "") << hew;
    }
    const ToolResult mixed = Run({"x", "y", "-Hew"});
    // Unlike -LF, -MI and -FDIR, this option accepts only its all-lower or all-upper form. With
    // "-Hew" the window text reaches Err again.
    EXPECT_NE(mixed.Err, "") << "mixed case is not the option";
}

TEST_F(CommandLine, StartupOptionErrors) {
    const std::string mi = "\nValue of -mi is not valid. - main()\n\n";
    // The log-file errors use their own window wording, not expected::Window, because they are
    // raised before the log is set up.
    const std::string lfMissing = "\n[Vantrel_CL - Error] ERROR: Please include a file name after "
                                  "the log command (i.e. [-lf Vntrl.log] or "
                                  "[-lf c:\\Vntrl.log]) [OK] -> OK\n";
    struct Case {
        Args args;
        int code;
        std::string out;
        // The Out values show the order of checks. A missing or bad -lf (3, 4) ends the run before
        // any other message is printed, and -LF is matched in upper case too. A bad -mi (5) comes
        // next. An -lf value of 1024 characters (17) is one past the 1023 limit that its message
        // names.
        std::string err;
    } cases[] = {
        {{"/p", "in", "out.avi", "-lf"}, 3, "\n\n\nExit - Aborted", lfMissing},
        {{"/p", "in", "out.avi", "-hew", "-LF"}, 3, "\n\n\nExit - Aborted", ""},
        {{"/p", "in", "out.avi", "-lf", "/no/such/folder/x.log"},
         4,
         "\nOpening log file /no/such/folder/x.log for writing...\n\n\nExit - Aborted",
         "\n[Vantrel_CL - Error] ERROR: Unable to open log file for writing. Please make sure that "
         "the disk is "
         "accessible. [OK] -> OK\n"},
        {{"/p", "in", "out.avi", "-mi", "0"}, 5, mi + expected::ExitAborted, expected::Window(mi)},
        {{"/p", "in", "out.avi", "-mi", "abc"},
         5,
         mi + expected::ExitAborted,
         expected::Window(mi)},
        {{"/p", "in", "out.avi", "-MI"}, 5, mi + expected::ExitAborted, expected::Window(mi)},
        {{"/p", "in", "out.avi", "-hew", "-lf", std::string(1024, 'l')},
         17,
         "\nERROR: The value of -lf is longer than 1023 characters. - main()\n\n" +
             expected::ExitAborted,
         ""},
    };
    // The first three arguments are shared by every case, so the last argument is what labels a
    // failure.
    for (const Case& c : cases) {
        const ToolResult run = Run(c.args);
        EXPECT_EQ(run.ExitCode, c.code) << c.args.back();
        EXPECT_EQ(run.Out, c.out) << c.args.back();
        EXPECT_EQ(run.Err, c.err) << c.args.back();
    }
}

TEST_F(CommandLine, ListThatCannotBeAllocatedEndsTheRun) {
#ifdef VNTRL_SANITIZED
    // Sanitized builds reserve far more address space than the 1 GiB limit below allows, so the
    // tool could not even start there.
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
    const std::string text = "\nERROR: Unable to allocate memory for image list. - main()\n\n";
    // 1L << 30 is the 1 GiB address-space limit mentioned in the skip message, and -mi 2000000000
    // asks for a list that cannot fit under it, so the allocation fails.
    const ToolResult run =
        RunTool({"/p", "in", "out.avi", "-mi", "2000000000"}, temp.Path(), 60, 1L << 30);
    EXPECT_EQ(run.ExitCode, 7);
    // The error follows the initializing message directly, so the image list is allocated before
    // the required commands are reported.
    EXPECT_EQ(run.Out, "\nInitializing video class..." + text + expected::ExitAborted);
    EXPECT_EQ(run.Err, expected::Window(text));
#endif
}

TEST_F(CommandLine, LogFileHoldsEverythingButProgressAndEndsWithTheExitLine) {
    const ToolResult run = Run({"/p", "missing", "out.avi", "-lf", "run.log", "-mi", "20"});
    EXPECT_EQ(run.ExitCode, 18);
    const std::string error = "\n\nERROR: Error occured while searching for files. - "
                              "IMAGE_TO_VIDEO_CLASS::AddImagesFromDir()\n\n";
    const std::string body =
        expected::Start + expected::FolderHeader("missing", expected::DefaultMasks, 0) + error;
    // The log starts with LogHeader where the console starts with the "Opening log file" lines.
    // Only the console carries the "See log file for details." hint. Both end with the same exit
    // line.
    EXPECT_EQ(ReadFile(temp / "run.log"), expected::LogHeader + body + expected::ExitAborted);
    EXPECT_EQ(run.Out,
              "\nOpening log file run.log for writing...\nLog file opened successfully.\n" + body +
                  "\nSee log file for details." + expected::ExitAborted);
    EXPECT_EQ(run.Err, expected::Window(error, true));
}

TEST_F(CommandLine, LogFileIsReplaced) {
    // The 5000 'o' characters make any leftover of the old content easy to spot.
    WriteFile(temp / "run.log", std::string(5000, 'o'));
    Run({"/p", "missing", "out.avi", "-hew", "-lf", "run.log"});
    // rfind with position 0 checks only for a prefix, so the log must begin with the header;
    // together with no "ooo" anywhere, this shows the old file was truncated rather than appended
    // to.
    EXPECT_EQ(ReadFile(temp / "run.log").rfind(expected::LogHeader, 0), 0u);
    EXPECT_EQ(ReadFile(temp / "run.log").find("ooo"), std::string::npos);
}

TEST_F(CommandLine, OutputFolderChecks) {
    const std::string missing = "\nERROR: Output directory path does not exist. Please create the "
                                "path, or use the -fdir option to allow "
                                "Vantrel to create the path for you. - main()\n\n";
    // Without -fdir, a missing output folder ends the run with 16 during the optional-command
    // stage, after the required commands were read.
    const ToolResult noFolder = Run({"/p", "in", "sub/dir/out.avi", "-hew"});
    EXPECT_EQ(noFolder.ExitCode, 16);
    EXPECT_EQ(noFolder.Out, expected::Initialized + expected::Required +
                                "\nGetting optional commands..." + missing + expected::ExitAborted);

    // -FDIR in upper case creates sub/dir, and the run then fails only later, at gathering the
    // missing input, with 18.
    const ToolResult created = Run({"/p", "missing", "sub/dir/out.avi", "-hew", "-FDIR"});
    EXPECT_EQ(created.ExitCode, 18) << "the folder exists now, so the run goes on to gathering";
    EXPECT_TRUE(PathExists(temp / "sub/dir"))
        << "relative folders are created in the current folder";

    // No folder can be created under /proc/self, so asking -fdir to create one there ends the run
    // with 15.
    const ToolResult impossible = Run({"/p", "in", "/proc/self/x/out.avi", "-hew", "-fdir"});
    EXPECT_EQ(impossible.ExitCode, 15);

    // With exactly three arguments the optional-command stage never starts, so the nonexistent
    // sub/none is not checked and the run reaches gathering.
    const ToolResult threeArguments = Run({"/p", "missing", "sub/none/out.avi"});
    EXPECT_EQ(threeArguments.ExitCode, 18)
        << "with three arguments the output folder is not checked";
    EXPECT_EQ(threeArguments.Out.find("Getting optional commands"), std::string::npos);
}

TEST_F(CommandLine, OptionErrorsEndTheRun) {
    struct Case {
        Args options;
        // In these cases, out-of-range -gif values give 11 and a -gif with one value missing gives
        // 12. A -hcd with no value gives 14, and one with a value it rejects gives 13. A -sem of
        // 500 characters and an -ia of 1024 characters give 17.
        int code;
    } cases[] = {
        {{"-gif", "1", "0"}, 12},
        {{"-gif", "-1", "0", "0"}, 11},
        {{"-GIF", "0", "0", "5"}, 11},
        {{"-hcd"}, 14},
        {{"-HCD", "DIVX5"}, 13},
        {{"-sem", std::string(500, 'm')}, 17},
        {{"-ia", std::string(1024, 'a')}, 17},
    };
    for (const Case& c : cases) {
        // The prefix names a missing input folder, so if an option were wrongly accepted the run
        // would end with 18 at gathering instead of the expected code.
        Args args = {"/p", "missing", "out.avi", "-hew"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolResult run = Run(args);
        EXPECT_EQ(run.ExitCode, c.code) << c.options[0];
        EXPECT_TRUE(run.Out.ends_with("\n\n" + expected::ExitAborted)) << run.Out;
    }
    // The /p value has the same 1023-character limit as -lf: 1024 'p' characters give 17, and the
    // message names /p.
    const ToolResult longInput = Run({"/p", std::string(1024, 'p'), "out.avi", "-hew"});
    EXPECT_EQ(longInput.ExitCode, 17);
    EXPECT_NE(
        longInput.Out.find("\nERROR: The value of /p is longer than 1023 characters. - main()\n\n"),
        std::string::npos);
}

TEST_F(CommandLine, WarningsAreWrittenAndCounted) {
    const ToolResult run =
        Run({"/p", "missing", "out.avi", "-hew", "-fps", "0", "-pf", "16", "-rm"});
    EXPECT_EQ(run.ExitCode, 18);
    EXPECT_NE(
        run.Out.find(
            "\nGetting optional commands...\nWARNING: FPS must be greater than zero. Using default."
            "\nWARNING: Specified pixel format is not valid. Using default."
            "\nWARNING: Resize method not specified. Using default.\nRetrieved optional "
            "commands.\n"),
        std::string::npos)
        << run.Out;
}

TEST_F(CommandLine, AbortMarkerBeforeCompilingStopsTheRunAndIsDeleted) {
    // One matching picture lets gathering succeed, so the run reaches the point just before
    // compiling, where the marker is checked.
    WriteFile(temp / "in/a.jpg", "x");
    for (const Args& extra : {Args{}, Args{"-co"}}) {
        // The marker is written again on each pass because the tool deletes it when it honours it.
        // The second pass adds an unknown option, "-co", to show that it does not change this.
        WriteFile(temp / "Abort.vtl", "");
        Args args = {"/p", "in", "out.avi", "-hew"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolResult run = Run(args);
        EXPECT_EQ(run.ExitCode, 255);
        EXPECT_TRUE(run.Out.ends_with(expected::AbortedBeforeCompiling + expected::ExitAborted))
            << run.Out;
        EXPECT_FALSE(PathExists(temp / "Abort.vtl"));
    }
}

TEST_F(CommandLine, AFolderNamedLikeTheMarkerIsNoMarker) {
    WriteFile(temp / "in/a.jpg", "x");
    // A folder named Abort.vtl does not count as a marker: the run does not end with 255 and the
    // folder and its content stay.
    WriteFile(temp / "Abort.vtl/inside", "");
    const ToolResult run = Run({"/p", "in", "out.avi", "-hew"});
    EXPECT_NE(run.ExitCode, 255);
    EXPECT_TRUE(PathExists(temp / "Abort.vtl/inside"));
}

TEST_F(CommandLine, MarkerInTheOutputFolderOfAnAbsoluteName) {
    TempFolder output;
    WriteFile(temp / "in/a.jpg", "x");
    WriteFile(output / "Abort.vtl", "");
    // Given an absolute output name in another folder, the tool looks for the marker in that
    // output folder, not in the working folder.
    const ToolResult run = Run({"/p", "in", output / "out.avi", "-hew"});
    EXPECT_EQ(run.ExitCode, 255);
    EXPECT_FALSE(PathExists(output / "Abort.vtl"));
}

TEST_F(CommandLine, EarlyExitsLeaveMarkersAlone) {
    WriteFile(temp / "Abort.vtl", "");
    // -mi 0 fails at startup with 5, before any output folder is known, so the marker in the
    // working folder is neither honoured nor deleted.
    EXPECT_EQ(Run({"/p", "in", "out.avi", "-hew", "-mi", "0"}).ExitCode, 5);
    EXPECT_TRUE(PathExists(temp / "Abort.vtl")) << "no output folder is known yet";
}
