/*
 * Implements TempFolder, a uniquely named folder under /tmp removed with its content when the
 * object is destroyed, along with helpers that read and write whole files in binary mode, test for
 * a path and list folder names.
 */
#include "support/temp_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

TempFolder::TempFolder() {
    char pattern[] = "/tmp/vntrl-test-XXXXXX";
    // mkdtemp replaces the X characters of pattern in place, so path_ receives the final name.
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The owner's permissions on the folder are restored first, in case a test took them away, so
    // removal is not blocked. Errors are ignored because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& Path, const std::string& Content) {
    const std::filesystem::path path(Path);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes as they are, NUL and line ends included.
    std::ofstream out(Path, std::ios::binary);
    out << Content;
}

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty string.
    text << in.rdbuf();
    return text.str();
}

void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Data) {
    WriteFile(Path, std::string(Data.begin(), Data.end()));
}

std::vector<uint8_t> ReadFileBytes(const std::string& Path) {
    const std::string text = ReadFile(Path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool PathExists(const std::string& Path) {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling symbolic link still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(Path, ignored));
}

std::vector<std::string> NamesIn(const std::string& Folder) {
    std::vector<std::string> names;
    // A missing Folder makes directory_iterator throw.
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
