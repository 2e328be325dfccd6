/*
 * Tests for path splitting and joining where only '/' is a separator. Backslashes and colons count
 * as ordinary name characters, so a Windows-style path is one name. Joining a folder and a name
 * inserts a slash only when the folder does not already end in one.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/system/path_separators.h"

TEST(PathSeparators, OnlyTheSlashSeparates) {
    struct Case {
        std::string path;
        size_t last;
        bool endsWithOne;
    } cases[] = {
        {"name.jpg", std::string::npos, false},
        {"", std::string::npos, false},
        {"/photos/a.jpg", 7, false},
        {"C:\\photos\\a.jpg", std::string::npos, false}, // one name, as the file system sees it
        {"mixed\\sub/a.jpg", 9, false},
        {"folder/", 6, true},
        {"folder\\", std::string::npos, false},
        {"a:", std::string::npos, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LastPathSeparator(c.path), c.last) << c.path;
        EXPECT_EQ(EndsWithPathSeparator(c.path), c.endsWithOne) << c.path;
    }
    EXPECT_FALSE(IsPathSeparator(':'));
}

TEST(PathSeparators, ChildPathsNeverDoubleTheSeparator) {
    EXPECT_EQ(ChildPath("pics", "a.jpg"), "pics/a.jpg");
    EXPECT_EQ(ChildPath("pics/", "a.jpg"), "pics/a.jpg");
    EXPECT_EQ(ChildPath("/", "a.jpg"), "/a.jpg");
    // The trailing backslash is part of the name, not a separator, so a slash is still added.
    EXPECT_EQ(ChildPath("odd\\", "a.jpg"), "odd\\/a.jpg");
    EXPECT_EQ(ChildPath("", "a.jpg"), "a.jpg"); // the current folder
}
