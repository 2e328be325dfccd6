/*
 * Writes a new file beside its target, then renames it into place. The constructor creates a
 * uniquely named hidden file in Target's folder, and Write gathers small writes in a 64 KiB
 * buffer. Read, Seek, SetSize and Handle flush first, so the descriptor's position and contents
 * match everything written. A failed write sets failed_, which makes later writes return 0 and
 * Commit refuse. Discard, also run by the destructor, closes the descriptor and unlinks the
 * temporary file unless it was committed.
 */
#include "platform/system/replacement_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/classes/descriptor_io.h"
#include "platform/classes/exception.h"
#include "platform/classes/format.h"
#include "platform/system/path_separators.h"

namespace {

// Longest file name component most file systems take.
constexpr size_t NameLimit = 255;
// How many names to try while a newly drawn one already exists; any other open error ends the
// attempts at once.
constexpr int CreateAttempts = 64;

// Eight letters and digits that differ from call to call and from process to process.
std::string UniqueSuffix() {
    static std::atomic<uint64_t> calls{0};
    // The process id, the clock and a per-call counter are mixed, then scrambled by shifts and
    // multiplies, so that nearby inputs give unrelated digits.
    uint64_t value = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull;
    value ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    value ^= (calls.fetch_add(1) + 1) * 0xBF58476D1CE4E5B9ull;
    value ^= value >> 31;
    value *= 0x94D049BB133111EBull;
    value ^= value >> 29;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    // Takes eight base-36 digits from the low end of value, so the suffix is always exactly eight
    // characters.
    for (int i = 0; i < 8; ++i, value /= 36)
        suffix += digits[value % 36];
    return suffix;
}

// "FOLDER/.NAME.SUFFIX.tmp" beside Target, the name part shortened so the component fits.
std::string TemporaryNameFor(const std::string& Target) {
    const size_t slash = LastPathSeparator(Target);
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string suffix = UniqueSuffix();
    // "." + name + "." + suffix + ".tmp"
    const size_t nameLength =
        std::min(Target.size() - nameStart, NameLimit - 1 - 1 - suffix.size() - 4);
    // Keeps the component within 255 bytes: 255 minus two dots, eight suffix characters and four
    // for ".tmp" leaves 241 bytes of Target's name, and a longer name keeps only its first 241.
    std::string name;
    name.reserve(nameStart + nameLength + suffix.size() + 6);
    name.append(Target, 0, nameStart);
    name.push_back('.');
    name.append(Target, nameStart, nameLength);
    name.push_back('.');
    name.append(suffix);
    name.append(".tmp");
    return name;
}

} // namespace

TReplacementFile::TReplacementFile(const std::string& Target) : target_(Target) {
    for (int attempt = 0; attempt < CreateAttempts && fd_ < 0; ++attempt) {
        temporary_ = TemporaryNameFor(Target);
        // O_EXCL makes the open fail with EEXIST rather than reuse a file that already has this
        // name, so the loop draws another name.
        fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) throw EFCreateError(Format("Cannot create file %s", Target.c_str()));
    buffer_.reserve(BufferSize);
}

TReplacementFile::~TReplacementFile() {
    Discard();
}

void TReplacementFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!committed_ && !temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool TReplacementFile::WriteOut(const uint8_t* Data, size_t Size) {
    if (fd_ < 0) return false;
    if (WriteFully(fd_, Data, Size) == Size) return true;
    failed_ = true;
    return false;
}

bool TReplacementFile::Flush() {
    if (buffer_.empty()) return !failed_;
    const bool written = WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return written && !failed_;
}

int64_t TReplacementFile::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    if (failed_) return 0;
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    const auto size = static_cast<size_t>(Count);
    // A write that would overflow the buffer first sends what is buffered. One at least as large
    // as the buffer then goes straight to the file: 100000 bytes skip the buffer, while 100 bytes
    // are appended to it.
    if (buffer_.size() + size > BufferSize && !Flush()) return 0;
    if (size >= BufferSize) return WriteOut(bytes, size) ? Count : 0;
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return Count;
}

int64_t TReplacementFile::Read(void* Buffer, int64_t Count) {
    if (!Flush() || Count <= 0) return 0;
    return static_cast<int64_t>(ReadFully(fd_, Buffer, static_cast<size_t>(Count)));
}

int64_t TReplacementFile::Seek(int64_t Offset, TSeekOrigin Origin) {
    if (!Flush()) return -1;
    const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(fd_, Offset, whence);
}

void TReplacementFile::SetSize(int64_t NewSize) {
    if (!Flush() || ::ftruncate(fd_, NewSize) != 0)
        throw EStreamError("Stream size cannot be changed");
    if (GetPosition() > NewSize) Seek(NewSize, soBeginning);
}

int TReplacementFile::Handle() {
    Flush();
    return fd_;
}

void TReplacementFile::Commit() {
    if (committed_) return;
    bool whole = Flush();
    // A file system that cannot sync (a pipe, some special ones) says EINVAL; the data
    // is then as safe as it gets.
    if (whole && ::fsync(fd_) != 0 && errno != EINVAL) whole = false;
    // The close result counts too, because some file systems report a failed write only when the
    // file is closed.
    if (::close(fd_) != 0) whole = false;
    fd_ = -1;
    if (!whole) {
        Discard();
        throw EWriteError("Stream write error");
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Discard();
        throw EFCreateError(Format("Cannot create file %s", target_.c_str()));
    }
    committed_ = true;
}
