#pragma once

#include <string>
#include <string_view>

// Character tests and case mapping of plain ASCII, the same in every locale: letters
// beyond 'Z' and bytes above 127 are left as they are.

inline bool IsAsciiDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

inline char ToLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Text with its letters A to Z lower-cased.
std::string LowerCaseAscii(std::string_view Text);
