#pragma once

#include <string>
#include <sys/types.h>

// What makes two paths name one file. An existing file is known by its device and inode,
// so links and different spellings of its path meet; a file that does not exist yet by the
// absolute path its folder resolves to, followed by its name.
struct TFileIdentity {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Resolved;

    bool SameFileAs(const TFileIdentity& Other) const;
};

TFileIdentity IdentifyFile(const std::string& Path);
// The file an open descriptor refers to.
TFileIdentity IdentifyOpenFile(int Descriptor);
