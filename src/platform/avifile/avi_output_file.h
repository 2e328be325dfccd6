#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The file an AVI file is written to: every way the writer touches the disk goes through
// here. Writes are positioned; a write the file system refuses (a full disk, a file size
// it does not allow) returns false and leaves what was on disk before it.
class TAviOutputFile {
  public:
    struct Piece {
        const void* Data;
        size_t Size;
    };

    // Creates (or truncates) the file; nullptr when that fails.
    static std::unique_ptr<TAviOutputFile> Create(const std::string& Path);
    ~TAviOutputFile();
    TAviOutputFile(const TAviOutputFile&) = delete;
    TAviOutputFile& operator=(const TAviOutputFile&) = delete;

    // Writes the pieces one after the other from Offset on.
    bool WriteAt(uint64_t Offset, std::initializer_list<Piece> Pieces);
    bool WriteAt(uint64_t Offset, const std::vector<uint8_t>& Bytes) {
        return WriteAt(Offset, {{Bytes.data(), Bytes.size()}});
    }
    // Cuts the file (or lengthens it with zeros) to Size bytes.
    bool Resize(uint64_t Size);
    // Closes the file; false when the system reports that it could not be completed.
    bool Close();

  private:
    explicit TAviOutputFile(int fd) : fd_(fd) {}
    int fd_;
};
