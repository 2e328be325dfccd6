/*
 * File-system queries and small changes over POSIX calls; stat follows symbolic links, so each
 * test judges the file a link leads to.
 */
#include "platform/system/files.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/system/path_separators.h"

bool FileExists(const char* Path) {
    struct stat info {};
    return ::stat(Path, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool RegularFileExists(const char* Path) {
    struct stat info {};
    return ::stat(Path, &info) == 0 && S_ISREG(info.st_mode);
}

std::FILE* OpenRegularFileForReading(const char* Path) {
    // O_NONBLOCK keeps the open of a pipe from waiting, and fstat checks the very file that was
    // opened. On any failure the descriptor is closed and null is returned.
    const int fd = ::open(Path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    std::FILE* file = nullptr;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) file = ::fdopen(fd, "r");
    if (file == nullptr) ::close(fd);
    return file;
}

bool DirectoryExists(const char* Path) {
    struct stat info {};
    return ::stat(Path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool ForceDirectories(const char* Path) {
    std::string path(Path);
    // Trailing separators are dropped, but a lone root stays. Each prefix ending before a
    // separator is made in turn, then the whole path, so a/b/ becomes a/b and makes a, then a/b.
    // EEXIST is let through for a folder made meanwhile, and the last check fails when a file
    // already holds the name.
    while (path.size() > 1 && EndsWithPathSeparator(path))
        path.pop_back();
    if (path.empty()) return false;
    if (DirectoryExists(path.c_str())) return true;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && !IsPathSeparator(path[i])) continue;
        const std::string part = path.substr(0, i);
        if (!DirectoryExists(part.c_str()) && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return DirectoryExists(path.c_str());
}

bool DeleteFile(const char* Path) {
    return ::unlink(Path) == 0;
}

int64_t FileSize(const char* Path) {
    struct stat info {};
    if (::stat(Path, &info) != 0) return -1;
    return info.st_size;
}

bool CreateEmptyFile(const char* Path) {
    // O_EXCL makes the open fail when anything already has the name.
    const int fd = ::open(Path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string CurrentFolder() {
    std::vector<char> buffer(PATH_MAX + 1);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return std::string();
    return std::string(buffer.data());
}
