/*
 * Implements byte streams. The base TStream builds checked reads and writes, copying and size
 * queries on the virtual Read, Write and Seek. TFileStream maps these calls onto a file descriptor
 * through the retrying descriptor helpers. TMemoryStream keeps the bytes in a vector with its own
 * position. Checked calls and failed opens report errors as exceptions, while plain Read and Write
 * return short counts.
 */
#include "platform/classes/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/classes/descriptor_io.h"
#include "platform/classes/exception.h"

namespace {

bool IsRegularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    // A short transfer becomes an exception, so callers of ReadBuffer never see partial data
    // silently. A count of 0 skips the call entirely.
    if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    // A Count of 0 means the whole source, copied from its start.
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.GetSize();
    }
    const int64_t total = Count;
    // The buffer is at most 64 KiB: a Count of 100000 is copied as 65536 then 34464 bytes.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(Count, 1 << 16)));
    while (Count > 0) {
        const int64_t part = std::min<int64_t>(Count, static_cast<int64_t>(buffer.size()));
        Source.ReadBuffer(buffer.data(), part);
        WriteBuffer(buffer.data(), part);
        Count -= part;
    }
    return total;
}

int64_t TStream::GetSize() {
    // The size is found by seeking to the end, and the position is then restored, so the caller's
    // place is unchanged.
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {
    // The base stream cannot resize; streams that can override this.
    throw EStreamError("Stream size cannot be changed");
}

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : name_(FileName) {
    switch (Mode) {
    case fmCreate:
        // Creating truncates an existing file to empty.
        fd_ = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw EFCreateError(Format("Cannot create file %s", FileName.c_str()));
        return;
    case fmOpenRead:
        // Without waiting: opening a pipe that nobody writes to would block for good.
        fd_ = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The regular-file check rejects pipes, devices and directories.
        if (fd_ >= 0 && !IsRegularFile(fd_)) {
            ::close(fd_);
            fd_ = -1;
            throw EFOpenError(
                Format("Cannot open file %s. It is not a regular file", FileName.c_str()));
        }
        break;
    case fmOpenWrite:
        fd_ = ::open(FileName.c_str(), O_WRONLY | O_CLOEXEC);
        break;
    case fmOpenReadWrite:
        fd_ = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
        break;
    }
    if (fd_ < 0) throw EFOpenError(Format("Cannot open file %s", FileName.c_str()));
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    return static_cast<int64_t>(ReadFully(fd_, Buffer, static_cast<size_t>(Count)));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    return static_cast<int64_t>(WriteFully(fd_, Buffer, static_cast<size_t>(Count)));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    // Returns the new offset, or -1 if lseek fails.
    return ::lseek(fd_, Offset, whence);
}

void TFileStream::SetSize(int64_t NewSize) {
    if (::ftruncate(fd_, NewSize) != 0) throw EStreamError("Stream size cannot be changed");
    // After shrinking, a position past the new end is pulled back to it.
    if (GetPosition() > NewSize) Seek(NewSize, soBeginning);
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    const int64_t available = GetSize() - position_;
    // Clamped to 0, so a negative Count or a position past the end reads nothing.
    const int64_t part = std::max<int64_t>(0, std::min(Count, available));
    if (part > 0) std::memcpy(Buffer, data_.data() + position_, static_cast<size_t>(part));
    position_ += part;
    return part;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    const int64_t end = position_ + Count;
    // Writing past the end grows the vector. A gap left by seeking beyond the end is zero-filled
    // by resize.
    if (end > GetSize()) data_.resize(static_cast<size_t>(end));
    std::memcpy(data_.data() + position_, Buffer, static_cast<size_t>(Count));
    position_ = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? position_ : GetSize();
    // The position never goes below 0 but may go past the end.
    position_ = std::max<int64_t>(0, base + Offset);
    return position_;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    data_.resize(static_cast<size_t>(std::max<int64_t>(0, NewSize)));
    // Shrinking pulls the position back to the new end.
    position_ = std::min(position_, GetSize());
}

void TMemoryStream::LoadFromStream(TStream& Source) {
    Source.SetPosition(0);
    const int64_t size = Source.GetSize();
    // The vector is sized before the read, so data_.data() is valid for all size bytes.
    data_.assign(static_cast<size_t>(size), 0);
    position_ = 0;
    Source.ReadBuffer(data_.data(), size);
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    // Opening with fmOpenRead means a path that is not a regular file throws EFOpenError.
    TFileStream file(FileName, fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& Target) {
    // Writes every byte held, whatever the current position.
    Target.WriteBuffer(data_.data(), GetSize());
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
    TFileStream file(FileName, fmCreate);
    SaveToStream(file);
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}
