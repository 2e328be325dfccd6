#pragma once

#include <cstddef>
#include <string_view>

// Paths are taken apart at both '\' and '/'.

inline bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

// Position of the last separator in Path; npos when it has none.
size_t LastPathSeparator(std::string_view Path);

bool EndsWithPathSeparator(std::string_view Path);
