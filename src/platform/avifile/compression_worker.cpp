/*
 * Runs a bounded queue between the caller and one compressing thread. Submit copies each frame
 * into a buffer, reused from spare_ when one is free, and appends it to waiting_. Run takes the
 * frames in order, calls the job outside the lock and puts the buffer back into spare_. One mutex
 * guards all of this state, and each change is announced with notify_all because the caller and
 * the thread wait on different conditions of the same variable.
 */
#include "platform/avifile/compression_worker.h"

#include <cstring>
#include <new>

TCompressionWorker::TCompressionWorker(uint32_t FrameBytes, size_t Depth, Job Compress)
    : frameBytes_(FrameBytes), depth_(Depth == 0 ? 1 : Depth), compress_(std::move(Compress)) {
    thread_ = std::thread([this] { Run(); });
}

TCompressionWorker::~TCompressionWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

HRESULT TCompressionWorker::Submit(const uint8_t* Frame) {
    std::vector<uint8_t> buffer;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Once a failure is known, the caller stops waiting for room and gets that failure at
        // once.
        changed_.wait(lock, [this] { return waiting_.size() < depth_ || status_ != AVIERR_OK; });
        if (status_ != AVIERR_OK) return status_;
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // The copy is made outside the lock, so the thread goes on compressing meanwhile.
    try {
        buffer.resize(frameBytes_);
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
    std::memcpy(buffer.data(), Frame, frameBytes_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(std::move(buffer));
    }
    changed_.notify_all();
    return AVIERR_OK;
}

HRESULT TCompressionWorker::Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    // busy_ covers the frame already taken off waiting_ but not yet done; an empty queue alone
    // would return too early.
    changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
    return status_;
}

void TCompressionWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || closing_; });
        if (waiting_.empty()) return; // closing, and nothing left
        std::vector<uint8_t> frame = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        // After a failure, the frames still waiting are taken but skipped, so Finish and the
        // destructor are not held up by them.
        const bool skip = status_ != AVIERR_OK;
        lock.unlock();
        changed_.notify_all(); // a place is free for the caller
        HRESULT result = AVIERR_OK;
        if (!skip) {
            try {
                result = compress_(frame.data());
            } catch (const std::bad_alloc&) {
                result = AVIERR_MEMORY;
            }
        }
        lock.lock();
        busy_ = false;
        if (result != AVIERR_OK && status_ == AVIERR_OK) status_ = result;
        spare_.push_back(std::move(frame));
        changed_.notify_all();
    }
}
