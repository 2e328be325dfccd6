#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Paths are taken apart at '/', the file system's one separator; a '\' is an ordinary
// character of a name, as the file system treats it when the path is opened.

inline bool IsPathSeparator(char c) {
    return c == '/';
}

// Position of the last separator in Path; npos when it has none.
size_t LastPathSeparator(std::string_view Path);

bool EndsWithPathSeparator(std::string_view Path);

// The path of the entry Name of Folder; the empty folder is the current one.
std::string ChildPath(const std::string& Folder, const std::string& Name);
