#include "platform/system/file_identity.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

// The absolute form of a path that does not exist: its folder as the file system resolves
// it (links followed), then the name. A folder that does not resolve either is taken as
// written, made absolute.
std::string ResolveMissing(const std::string& Path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path = fs::absolute(Path, error).lexically_normal();
    if (error) return Path;
    char resolved[PATH_MAX];
    const fs::path folder = path.parent_path();
    if (::realpath(folder.c_str(), resolved) == nullptr) return path.string();
    return (fs::path(resolved) / path.filename()).string();
}

} // namespace

bool TFileIdentity::SameFileAs(const TFileIdentity& Other) const {
    if (Exists != Other.Exists) return false;
    if (Exists) return Device == Other.Device && Inode == Other.Inode;
    return !Resolved.empty() && Resolved == Other.Resolved;
}

TFileIdentity IdentifyFile(const std::string& Path) {
    TFileIdentity identity;
    struct stat info {};
    if (::stat(Path.c_str(), &info) == 0) {
        identity.Exists = true;
        identity.Device = info.st_dev;
        identity.Inode = info.st_ino;
    } else {
        identity.Resolved = ResolveMissing(Path);
    }
    return identity;
}

TFileIdentity IdentifyOpenFile(int Descriptor) {
    TFileIdentity identity;
    struct stat info {};
    if (::fstat(Descriptor, &info) == 0) {
        identity.Exists = true;
        identity.Device = info.st_dev;
        identity.Inode = info.st_ino;
    }
    return identity;
}
