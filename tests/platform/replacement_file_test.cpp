/*
 * Tests of TReplacementFile, which writes to a hidden temporary file beside the target and puts it
 * in the target's place only on Commit. They check that the old file stays as it is until then,
 * and that destruction without Commit leaves only the old content. They also check seeking back
 * and reading before the commit, and that failures to create, write or commit raise while no
 * temporary file is left behind. FileSizeLimit makes writes fail as they would on a full disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/classes/exception.h"
#include "platform/system/replacement_file.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

} // namespace

TEST(ReplacementFile, CommitPutsTheWholeFileInPlaceOfTheOld) {
    TempFolder temp;
    const std::string target = temp / "out.gif";
    WriteFile(target, "old content");
    const std::string big(200000, 'x'); // more than the buffer holds
    {
        TReplacementFile file(target);
        // The temporary file lives in the target's own folder, so it is on the same file system,
        // and its name begins with a dot.
        EXPECT_EQ(fs::path(file.TemporaryName()).parent_path(), fs::path(temp.Path()));
        EXPECT_EQ(fs::path(file.TemporaryName()).filename().string().front(), '.');
        file.WriteBuffer("head", 4);
        file.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
        file.WriteBuffer("tail", 4);
        EXPECT_EQ(ReadFile(target), "old content") << "nothing replaces the file before commit";
        file.Commit();
        EXPECT_TRUE(file.Committed());
    }
    EXPECT_EQ(ReadFile(target), "head" + big + "tail");
    // No temporary file remains once the commit is done.
    EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"out.gif"});
}

TEST(ReplacementFile, WithoutCommitNothingIsLeftAndTheOldFileStays) {
    TempFolder temp;
    WriteFile(temp / "kept.gif", "old content");
    {
        TReplacementFile kept(temp / "kept.gif");
        kept.WriteBuffer("new", 3);
        TReplacementFile absent(temp / "absent.gif");
        absent.WriteBuffer("new", 3);
        EXPECT_EQ(NamesIn(temp.Path()).size(), 3u) << "two temporary files beside the old one";
    }
    // Destruction without Commit removes both temporary files, and the target that never existed
    // is not created.
    EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"kept.gif"});
    EXPECT_EQ(ReadFile(temp / "kept.gif"), "old content");
}

TEST(ReplacementFile, WritesAtEarlierPositionsLandWhereTheyAreMeant) {
    TempFolder temp;
    TReplacementFile file(temp / "out.avi");
    file.WriteBuffer("RIFF....AVI ", 12);
    const int64_t end = file.GetPosition();
    // Going back to offset 4 overwrites the four dots in place. The end position taken earlier
    // lets writing resume after the header.
    file.SetPosition(4);
    file.WriteBuffer("size", 4);
    file.Seek(end, soBeginning);
    file.WriteBuffer("LIST", 4);
    file.SetPosition(0);
    char head[4] = {};
    // Reading works on the file before the commit and returns what was written.
    file.ReadBuffer(head, 4);
    EXPECT_EQ(std::string(head, 4), "RIFF");
    file.Commit();
    // The 12 header bytes, with the dots replaced, are followed by 4 more, 16 bytes in all.
    EXPECT_EQ(ReadFile(temp / "out.avi"), "RIFFsizeAVI LIST");
}

TEST(ReplacementFile, FailuresNameTheTargetAndLeaveNothingBehind) {
    TempFolder temp;
    const std::string missingFolder = temp / "no/such/folder/out.gif";
    try {
        // A missing folder already fails in the constructor, before anything is written.
        TReplacementFile file(missingFolder);
        FAIL() << "a file was created in a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message, "Cannot create file " + missingFolder);
    }

    // A folder in the target's place cannot be replaced by a file.
    fs::create_directories(temp / "taken/inside");
    // Whichever step finds the folder in the way, the message names the target, not the temporary
    // file.
    try {
        TReplacementFile file(temp / "taken");
        file.WriteBuffer("data", 4);
        file.Commit();
        FAIL() << "a folder was replaced";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message, "Cannot create file " + temp / "taken");
    }
    // The folder stays, and no temporary file is left beside it.
    EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"taken"});
}

TEST(ReplacementFile, AFileTheDiskCannotTakeIsRefusedAtCommit) {
    TempFolder temp;
    WriteFile(temp / "out.gif", "old content");
    const std::string big(300000, 'x');
    {
        // Under a 100000-byte limit a single 300000-byte write fails at once. The Commit after it
        // refuses the short file instead of replacing the old one.
        FileSizeLimit limit(100000);
        TReplacementFile file(temp / "out.gif");
        EXPECT_THROW(file.WriteBuffer(big.data(), static_cast<int64_t>(big.size())), EWriteError);
        try {
            file.Commit();
            FAIL() << "a short file was committed";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message, "Stream write error");
        }
    }
    {
        // Small writes are buffered: the failure shows when the buffer goes out.
        FileSizeLimit limit(100);
        TReplacementFile file(temp / "out.gif");
        // 1000 bytes pass WriteBuffer under a 100-byte limit, so the error only comes at Commit.
        file.WriteBuffer(big.data(), 1000);
        EXPECT_THROW(file.Commit(), EWriteError);
    }
    EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"out.gif"});
    // Neither failed commit touched the old file.
    EXPECT_EQ(ReadFile(temp / "out.gif"), "old content");
}

// A backslash is part of the name, so it is hidden and shortened with the rest.
TEST(ReplacementFile, ALongTargetNameStillGetsATemporaryName) {
    // Both names are 254 characters long. The temporary name must still start with a dot and stay
    // within 255 bytes, so it cannot simply prefix the full name.
    TempFolder temp;
    for (const std::string& name :
         {std::string(250, 'n') + ".gif", "x\\" + std::string(248, 'n') + ".gif"}) {
        TReplacementFile file(temp / name);
        const std::string temporary = fs::path(file.TemporaryName()).filename().string();
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_EQ(temporary.front(), '.');
        file.WriteBuffer("x", 1);
        file.Commit();
        // The commit lands under the full original name, backslash included.
        EXPECT_EQ(ReadFile(temp / name), "x");
    }
}
