#include "frames/picture_read_ahead.h"

#include <atomic>
#include <string>

#include "frames/picture_file.h"
#include "job/image_to_video_class.h"
#include "platform/graphics/picture.h"
#include "platform/imaging/decode_limits.h"
#include "platform/imaging/graphic_errors.h"
#include "platform/system/files.h"

namespace {

// What one picture read ahead may take: a 42-megapixel photograph in 24 bits, and an
// eighth of what the caller's own picture may. A larger picture is read when it is
// needed, on the caller's thread, so that the pictures in flight together stay within
// the caller's limit and a quarter more.
int64_t ReadAheadLimit() {
    return MaxDecodeBytes() / 8;
}

// The picture, or no picture when it could not be read here; Failed tells a picture that
// cannot be read at all from one that was only too large to read ahead.
TPictureReadAhead::TRead ReadQuietly(const std::string& Path, std::atomic<bool>* Failed) {
    TPictureReadAhead::TRead read;
    const TThreadDecodeLimit limit(ReadAheadLimit());
    try {
        if (FileExists(Path.c_str())) {
            auto holder = std::make_unique<TImage>();
            read.Damage = ReadPictureFile(*holder, Path.c_str());
            read.Picture = std::move(holder);
            return read;
        }
    } catch (const EPictureTooLarge&) {
        return read;
    } catch (...) {
    }
    *Failed = true;
    return read;
}

} // namespace

TPictureReadAhead::~TPictureReadAhead() {
    Drop();
}

void TPictureReadAhead::Drop() {
    for (TPending& pending : pending_)
        pending.Picture.wait();
    pending_.clear();
}

int TPictureReadAhead::Load(TImage* Holder, int Index) {
    TRead ready;
    if (!pending_.empty() && pending_.front().Index == Index) {
        ready = pending_.front().Picture.get();
        pending_.pop_front();
    } else {
        Drop();
    }
    int result = 0;
    if (ready.Picture) {
        Holder->Picture().SetGraphic(ready.Picture->Picture().ReleaseGraphic());
        if (!ready.Damage.empty())
            WarnOfDamagedPicture(job_, job_.ImageList[Index].Path, ready.Damage);
    } else {
        result = job_.LoadImage(Holder, job_.ImageList[Index].Path);
    }
    if (result != 0) {
        Drop();
        return result;
    }
    // Pictures are kept pending in list order without gaps: a picture that cannot be
    // started ends the topping up, and it is read when it is needed. Once a picture could
    // not be read, the run ends there: nothing more is read ahead.
    for (int next = pending_.empty() ? Index + 1 : pending_.back().Index + 1;
         next <= Index + Depth && next < job_.ImageCount && !failed_ && Start(next); ++next) {
    }
    return 0;
}

bool TPictureReadAhead::Start(int Index) {
    try {
        pending_.push_back({Index, std::async(std::launch::async, ReadQuietly,
                                              std::string(job_.ImageList[Index].Path), &failed_)});
        return true;
    } catch (const std::system_error&) {
        return false; // no thread to be had
    }
}
