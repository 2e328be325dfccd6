#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// True when something that is not a folder exists at Path.
bool FileExists(const char* Path);
// True when Path is a regular file, or a symbolic link that leads to one: not a folder,
// pipe, device or socket.
bool RegularFileExists(const char* Path);
// Opens Path for reading in text mode without waiting on it; null when it cannot be
// opened or is not a regular file (a pipe with no writer would otherwise block for good).
std::FILE* OpenRegularFileForReading(const char* Path);
// True when Path exists and is a folder.
bool DirectoryExists(const char* Path);
// Creates Path together with every missing parent folder; true when the folder exists
// afterwards.
bool ForceDirectories(const char* Path);
// Deletes the file at Path; true on success.
bool DeleteFile(const char* Path);
// Size of the file at Path in bytes, or -1 when it cannot be read.
int64_t FileSize(const char* Path);
// Creates an empty file at Path unless something is there already; true when it made one.
bool CreateEmptyFile(const char* Path);

// The process's current working folder.
std::string CurrentFolder();
