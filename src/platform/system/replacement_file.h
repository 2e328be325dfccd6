#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/stream.h"

// A file written beside Target under a hidden temporary name, which takes Target's place
// only when it is complete: Commit renames it over Target in one step, and a replacement
// that goes without having been committed is removed. So Target is either the old file,
// or absent, or the whole new file; never a half-written one.
//
// Writes are buffered. A write the file cannot take makes the write report a short count
// (so WriteBuffer raises "Stream write error") and makes Commit refuse.
class TReplacementFile : public TStream {
  public:
    // Creates the temporary file; raises EFCreateError "Cannot create file %s" with Target
    // when its folder does not take a new file.
    explicit TReplacementFile(const std::string& Target);
    // Removes the temporary file unless it was committed.
    ~TReplacementFile() override;
    TReplacementFile(const TReplacementFile&) = delete;
    TReplacementFile& operator=(const TReplacementFile&) = delete;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;

    // The open file, for writers that address it directly; what is buffered is written
    // first.
    int Handle();
    // Writes what is buffered; false when the file did not take it.
    bool Flush();
    // Flushes, writes the file through to the disk, closes it and renames it over Target.
    // Raises EWriteError "Stream write error" when any write failed, and EFCreateError
    // "Cannot create file %s" with Target when the rename fails; the temporary file is
    // removed then.
    void Commit();

    const std::string& TemporaryName() const { return temporary_; }
    bool Committed() const { return committed_; }

  private:
    bool WriteOut(const uint8_t* Data, size_t Size);
    void Discard();

    static constexpr size_t BufferSize = 1 << 16;

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;
    bool failed_ = false;
    bool committed_ = false;
};
