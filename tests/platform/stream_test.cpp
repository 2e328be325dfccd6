/*
 * Tests of stream error handling: ReadBuffer and WriteBuffer raise EReadError or EWriteError when
 * the whole count cannot be moved, and TFileStream refuses to open anything but a regular file for
 * reading.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/classes/exception.h"
#include "platform/classes/stream.h"
#include "platform/picture_fixtures.h"

TEST(Streams, WholeCountOperationsRaiseWhenShort) {
    TMemoryStream memory;
    memory.WriteBuffer("abc", 3);
    memory.SetPosition(0);
    char buffer[4] = {};
    try {
        // Only 3 bytes exist, so asking for 4 must raise rather than return a short count.
        memory.ReadBuffer(buffer, 4);
        FAIL() << "reading past the end succeeded";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message, "Stream read error");
    }

    const std::string path = ScratchFolder() + "/read-only";
    { TFileStream create(path, fmCreate); }
    TFileStream file(path, fmOpenRead);
    try {
        // The stream was opened with fmOpenRead, so writing must fail.
        file.WriteBuffer("abc", 3);
        FAIL() << "writing to a read-only stream succeeded";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message, "Stream write error");
    }
}

TEST(Streams, OnlyRegularFilesAreOpenedForReading) {
    const std::string pipe = ScratchFolder() + "/pipe";
    ::unlink(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A pipe nobody writes to would block the opening for good.
    for (const std::string& path : {pipe, std::string("/dev/null")}) {
        try {
            TFileStream file(path, fmOpenRead);
            FAIL() << path << " was opened";
        } catch (const EFOpenError& e) {
            // /dev/null is a character device, so it is refused the same way as the pipe.
            EXPECT_EQ(e.Message, "Cannot open file " + path + ". It is not a regular file");
        }
    }
    ::unlink(pipe.c_str());
}
