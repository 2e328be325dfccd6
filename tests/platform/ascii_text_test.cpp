#include <gtest/gtest.h>

#include <string>

#include "platform/system/ascii_text.h"

TEST(AsciiText, DigitsAreZeroToNineOnly) {
    for (int c = -128; c < 128; ++c)
        EXPECT_EQ(IsAsciiDigit(static_cast<char>(c)), c >= '0' && c <= '9') << c;
}

TEST(AsciiText, OnlyTheLettersAToZAreLowerCased) {
    // The neighbours of the letter range and bytes above 127 (a Latin-1 'É', UTF-8 'Ä')
    // stay as they are, whatever the locale.
    const std::string text = "@AZ[`az{09 \xC9 \xC3\x84";
    EXPECT_EQ(LowerCaseAscii(text), "@az[`az{09 \xC9 \xC3\x84");
    EXPECT_EQ(LowerCaseAscii("C:\\Photos\\IMG_0001.JPG"), "c:\\photos\\img_0001.jpg");
    EXPECT_EQ(LowerCaseAscii(""), "");
}
