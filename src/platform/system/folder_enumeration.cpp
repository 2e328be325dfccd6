/*
 * Walks a folder with opendir and readdir, skipping the dot entries and telling folders and
 * regular files apart.
 */
#include "platform/system/folder_enumeration.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/system/path_separators.h"

TFolderEnumeration::~TFolderEnumeration() {
    if (dir_ != nullptr) ::closedir(dir_);
}

bool TFolderEnumeration::Open(const std::string& Folder) {
    if (dir_ != nullptr) ::closedir(dir_);
    folder_ = Folder;
    // A folder already open is closed first, and an empty name means the current folder.
    dir_ = ::opendir(Folder.empty() ? "." : Folder.c_str());
    return dir_ != nullptr;
}

TFolderEnumeration::TResult TFolderEnumeration::Next(TFolderEntry& Entry) {
    if (dir_ == nullptr) return frFailed;
    for (;;) {
        // readdir returns null both at the end and on error, so errno is cleared first to tell the
        // two apart.
        errno = 0;
        const dirent* item = ::readdir(dir_);
        if (item == nullptr) return errno == 0 ? frNoMoreEntries : frFailed;
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
        Entry.Name = item->d_name;
        Entry.Directory = item->d_type == DT_DIR;
        Entry.RegularFile = item->d_type == DT_REG;
        // When the entry type is a link or is not given, stat follows the path; an entry that stat
        // cannot reach counts as neither folder nor file.
        if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
            struct stat info {};
            const std::string path = ChildPath(folder_, Entry.Name);
            const bool found = ::stat(path.c_str(), &info) == 0;
            Entry.Directory = found && S_ISDIR(info.st_mode);
            Entry.RegularFile = found && S_ISREG(info.st_mode);
        }
        return frEntry;
    }
}
