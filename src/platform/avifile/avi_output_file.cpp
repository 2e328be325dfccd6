#include "platform/avifile/avi_output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/classes/exception.h"
#include "platform/system/files.h"
#include "platform/system/replacement_file.h"

std::unique_ptr<TAviOutputFile> TAviOutputFile::Create(const std::string& Path) {
    if (DirectoryExists(Path.c_str())) return nullptr;
    std::unique_ptr<TReplacementFile> file;
    try {
        file = std::make_unique<TReplacementFile>(Path);
    } catch (const EFCreateError&) {
        return nullptr;
    }
    return std::unique_ptr<TAviOutputFile>(new TAviOutputFile(std::move(file)));
}

TAviOutputFile::TAviOutputFile(std::unique_ptr<TReplacementFile> file)
    : file_(std::move(file)), fd_(file_->Handle()) {}

// The temporary file goes with the replacement unless Commit put it in place.
TAviOutputFile::~TAviOutputFile() = default;

namespace {

// The file system has no room for more: a full disk or quota, or a file size limit (the
// process's, or the largest file the file system holds).
bool OutOfRoom(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

} // namespace

TAviOutputFile::TWriteResult TAviOutputFile::WriteAt(uint64_t Offset,
                                                     std::initializer_list<Piece> Pieces) {
    if (!file_) return TWriteResult::Failed;
    iovec pieces[8];
    int count = 0;
    for (const Piece& piece : Pieces) {
        if (piece.Size == 0) continue;
        if (count == 8) return TWriteResult::Failed;
        pieces[count++] = {const_cast<void*>(piece.Data), piece.Size};
    }
    // pwritev may write less than asked (a signal, the end of the space): go on from there.
    iovec* next = pieces;
    while (count > 0) {
        const ssize_t put = ::pwritev(fd_, next, count, static_cast<off_t>(Offset));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && OutOfRoom(errno)) {
            refusedAt_ = Offset;
            return TWriteResult::Refused;
        }
        if (put <= 0) return TWriteResult::Failed;
        Offset += static_cast<uint64_t>(put);
        size_t done = static_cast<size_t>(put);
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return TWriteResult::Written;
}

bool TAviOutputFile::Resize(uint64_t Size) {
    return file_ && ::ftruncate(fd_, static_cast<off_t>(Size)) == 0;
}

bool TAviOutputFile::Commit() {
    if (!file_) return false;
    try {
        file_->Commit();
    } catch (const EStreamError&) {
        file_.reset();
        return false;
    }
    file_.reset();
    return true;
}

void TAviOutputFile::Discard() {
    file_.reset();
}
