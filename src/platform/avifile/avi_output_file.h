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
// Writes are positioned. A write the file system refuses for want of room (a full disk, a
// quota, a file size it does not allow) is told apart from one that fails otherwise: the
// writer can still complete a file that merely ran out of room.
class TAviOutputFile {
  public:
    struct Piece {
        const void* Data;
        size_t Size;
    };
    enum class TWriteResult { Written, Refused, Failed };

    // Creates the temporary file beside Path; nullptr when that fails, or when a folder
    // stands at Path (it could not be replaced).
    static std::unique_ptr<TAviOutputFile> Create(const std::string& Path);
    ~TAviOutputFile();
    TAviOutputFile(const TAviOutputFile&) = delete;
    TAviOutputFile& operator=(const TAviOutputFile&) = delete;

    // Writes the pieces one after the other from Offset on. Refused: the file system took
    // the bytes up to RefusedAt() and no more for want of room.
    TWriteResult WriteAt(uint64_t Offset, std::initializer_list<Piece> Pieces);
    TWriteResult WriteAt(uint64_t Offset, const std::vector<uint8_t>& Bytes) {
        return WriteAt(Offset, {{Bytes.data(), Bytes.size()}});
    }
    // Where the last refused write stopped. For a write that began within the file, the
    // file can hold at least this many bytes.
    uint64_t RefusedAt() const { return refusedAt_; }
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
    uint64_t refusedAt_ = 0;
};
