#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/avifile/compression_worker.h"

namespace {

// A job that records the first byte of each frame it gets, waits while held, and fails
// on the frame whose first byte is FailOn.
struct Recorder {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    std::vector<uint8_t> seen;
    int failOn = -1;

    HRESULT operator()(const uint8_t* frame) {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [this] { return !held; });
        seen.push_back(frame[0]);
        return frame[0] == failOn ? AVIERR_FILEWRITE : AVIERR_OK;
    }
    void Hold(bool on) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = on;
        }
        released.notify_all();
    }
};

std::vector<uint8_t> Frame(uint8_t first) {
    return std::vector<uint8_t>(16, first);
}

} // namespace

TEST(CompressionWorker, FramesAreCompressedInOrderFromCopies) {
    Recorder recorder;
    {
        TCompressionWorker worker(16, 2, [&recorder](const uint8_t* f) { return recorder(f); });
        for (uint8_t i = 0; i < 50; ++i) {
            std::vector<uint8_t> frame = Frame(i);
            EXPECT_EQ(worker.Submit(frame.data()), AVIERR_OK);
            frame.assign(16, 0xEE); // the caller reuses its frame at once
        }
        EXPECT_EQ(worker.Finish(), AVIERR_OK);
        std::vector<uint8_t> expected;
        for (uint8_t i = 0; i < 50; ++i)
            expected.push_back(i);
        EXPECT_EQ(recorder.seen, expected);
    }
}

// The caller gets at most Depth frames ahead; what is waiting is compressed before the
// worker goes.
TEST(CompressionWorker, TheCallerWaitsBeyondTheDepthAndNothingIsLostAtTheEnd) {
    Recorder recorder;
    recorder.Hold(true);
    std::atomic<int> submitted{0};
    {
        TCompressionWorker worker(16, 2, [&recorder](const uint8_t* f) { return recorder(f); });
        std::thread caller([&] {
            for (uint8_t i = 0; i < 6; ++i) {
                const std::vector<uint8_t> frame = Frame(i);
                worker.Submit(frame.data());
                ++submitted;
            }
        });
        // One frame in the job, two waiting: the fourth Submit waits as long as the job.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (submitted.load() < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(submitted.load(), 3);
        recorder.Hold(false);
        caller.join();
    }
    EXPECT_EQ(recorder.seen, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
}

TEST(CompressionWorker, AFailureComesBackAndStopsTheFramesAfterIt) {
    Recorder recorder;
    recorder.failOn = 3;
    TCompressionWorker worker(16, 1, [&recorder](const uint8_t* f) { return recorder(f); });
    std::vector<HRESULT> results;
    for (uint8_t i = 0; i < 10; ++i) {
        const std::vector<uint8_t> frame = Frame(i);
        results.push_back(worker.Submit(frame.data()));
    }
    EXPECT_EQ(worker.Finish(), AVIERR_FILEWRITE);
    ASSERT_GE(recorder.seen.size(), 4u);
    EXPECT_EQ(recorder.seen.back(), 3) << "nothing is compressed after the failure";
    EXPECT_EQ(results.back(), AVIERR_FILEWRITE);
    for (size_t i = 0; i <= 3; ++i)
        EXPECT_EQ(results[i], AVIERR_OK) << "frame " << i << " was taken before the failure";
}
