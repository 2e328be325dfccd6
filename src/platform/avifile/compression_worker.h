#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/avifile/avi_types.h"

// Compresses frames on a thread of its own, in the order they come, while the caller
// makes the next ones; at most Depth frames wait. A failure is kept and returned for the
// frames after it, which are then no longer taken.
class TCompressionWorker {
  public:
    using Job = std::function<HRESULT(const uint8_t* Frame)>;

    // Raises std::system_error when no thread can be had.
    TCompressionWorker(uint32_t FrameBytes, size_t Depth, Job Compress);
    // Compresses every frame still waiting, then ends the thread.
    ~TCompressionWorker();
    TCompressionWorker(const TCompressionWorker&) = delete;
    TCompressionWorker& operator=(const TCompressionWorker&) = delete;

    // Takes a copy of the frame; the first failure so far instead, when there was one.
    HRESULT Submit(const uint8_t* Frame);
    // Waits until every frame taken is compressed; the first failure, if any.
    HRESULT Finish();

  private:
    void Run();

    const uint32_t frameBytes_;
    const size_t depth_;
    Job compress_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<uint8_t>> waiting_;
    std::vector<std::vector<uint8_t>> spare_;
    bool busy_ = false;
    bool closing_ = false;
    HRESULT status_ = AVIERR_OK;
    std::thread thread_;
};
