#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/avifile/avi_output_file.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

using TWriteResult = TAviOutputFile::TWriteResult;

} // namespace

// A write the file system has no room for is told apart from one that fails otherwise: the
// first leaves the file completable with what it took (up to where the refusal came), the
// second does not.
TEST(AviOutputFile, TellsWantOfRoomFromOtherFailures) {
    TempFolder temp;
    const std::string path = temp / "out.avi";
    const std::vector<uint8_t> bytes(1000, 7);
    const struct Case {
        const char* name;
        rlim_t limit;
        uint64_t offset;
        TWriteResult result;
        uint64_t refusedAt;
    } cases[] = {
        {"room enough", RLIM_INFINITY, 0, TWriteResult::Written, 0},
        {"a limit inside the bytes", 600, 0, TWriteResult::Refused, 600},
        {"a limit before the bytes", 600, 4000, TWriteResult::Refused, 4000},
        // No file system takes a place past the largest file offset: the call is invalid.
        {"an offset past any file", RLIM_INFINITY, UINT64_MAX - 10, TWriteResult::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TAviOutputFile> file = TAviOutputFile::Create(path);
        ASSERT_TRUE(file);
        FileSizeLimit disk(c.limit);
        EXPECT_EQ(file->WriteAt(c.offset, bytes), c.result);
        if (c.result == TWriteResult::Refused) {
            EXPECT_EQ(file->RefusedAt(), c.refusedAt) << "where the file system stopped";
        }
    }
}
