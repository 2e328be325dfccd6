#include <gtest/gtest.h>

#include <string>

#include "platform/system/path_separators.h"

TEST(PathSeparators, BackslashAndSlashBothSeparate) {
    struct Case {
        std::string path;
        size_t last;
        bool endsWithOne;
    } cases[] = {
        {"name.jpg", std::string::npos, false},
        {"", std::string::npos, false},
        {"/photos/a.jpg", 7, false},
        {"C:\\photos\\a.jpg", 9, false},
        {"mixed\\sub/a.jpg", 9, false},
        {"folder/", 6, true},
        {"folder\\", 6, true},
        {"a:", std::string::npos, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LastPathSeparator(c.path), c.last) << c.path;
        EXPECT_EQ(EndsWithPathSeparator(c.path), c.endsWithOne) << c.path;
    }
    EXPECT_FALSE(IsPathSeparator(':'));
}
