/*
 * Checks that PrintableText leaves printable ASCII and well-formed UTF-8 as they are and writes
 * other bytes as lowercase backslash-x escapes of two hex digits. The cases cover control
 * characters, DEL, C1 controls in UTF-8, overlong and surrogate encodings, cut-off sequences, a
 * stray 0xFF and NUL.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/system/printable_text.h"

TEST(PrintableText, EscapesWhatATerminalWouldNotShowAsIs) {
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"pics/a b.jpg", "pics/a b.jpg"},
        {"C:\\pics\\x41.jpg", "C:\\pics\\x41.jpg"},         // backslashes stay: Windows-style paths
        {"\xC3\xA9t\xC3\xA9.jpg", "\xC3\xA9t\xC3\xA9.jpg"}, // UTF-8 letters
        {"\xF0\x9F\x93\xB7.jpg", "\xF0\x9F\x93\xB7.jpg"},   // four bytes
        {"\xE9t\xE9.jpg", "\\xe9t\\xe9.jpg"},               // Latin-1, not UTF-8
        {"a\x1B[31mred", "a\\x1b[31mred"},                  // a terminal command
        {"line\nbreak\ttab\r\x7F", "line\\x0abreak\\x09tab\\x0d\\x7f"},
        {"\xC2\x85next", "\\xc2\\x85next"},  // C1 control
        {"\xC0\xAF", "\\xc0\\xaf"},          // overlong '/'
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"}, // surrogate
        {"end\xE2\x82", "end\\xe2\\x82"},    // cut short
        {"\xFF", "\\xff"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
    };
    // The inputs hold unprintable bytes, so the expected form is printed on failure to name the
    // case.
    for (const Case& c : cases)
        EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;
}
