#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Path + "/" + Relative.
    std::string operator/(const std::string& Relative) const { return path_ + "/" + Relative; }

  private:
    std::string path_;
};

// Writes Content to Path, creating missing parent folders.
void WriteFile(const std::string& Path, const std::string& Content);
std::string ReadFile(const std::string& Path);
// The same for bytes.
void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Data);
std::vector<uint8_t> ReadFileBytes(const std::string& Path);
bool PathExists(const std::string& Path);
// Every name in Folder, hidden ones included, sorted.
std::vector<std::string> NamesIn(const std::string& Folder);
