#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class TReplacementFile;

// The file an AVI file is written to: every way the writer touches the disk goes through
// here. It is written beside its path under a hidden temporary name and takes the path's
// place only when Commit finds it complete; dropped without a commit, it leaves nothing.
// Writes are positioned; a write the file system refuses (a full disk, a file size it does
// not allow) returns false.
class TAviOutputFile {
  public:
    struct Piece {
        const void* Data;
        size_t Size;
    };

    // Creates the temporary file beside Path; nullptr when that fails, or when a folder
    // stands at Path (it could not be replaced).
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
    // Writes the file through to the disk and puts it in its path's place; false, with
    // nothing left, when that fails.
    bool Commit();
    // Removes the temporary file: no file is made.
    void Discard();

  private:
    explicit TAviOutputFile(std::unique_ptr<TReplacementFile> file);
    std::unique_ptr<TReplacementFile> file_;
    int fd_;
};
