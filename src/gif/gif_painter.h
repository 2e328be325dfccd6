#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "gif/gif_types.h"

class TCanvas;
class TGIFImage;

// Composes the frames of an animated document onto a canvas: the first one at once, with
// no delay before it. With goAsync it runs on a thread of its own, but every paint is a
// request carried out on the thread that waits for the painter (WaitForFirstPaint or
// WaitFor), so the document and the canvas are only ever touched there. The painter goes
// no further than the first frame and then ends.
class TGIFPainter {
  public:
    TGIFPainter(TGIFImage& Image, TCanvas& Canvas, const TRect& Rect, TGIFDrawOptions Options);
    // Stops the painter and waits for it.
    ~TGIFPainter();
    TGIFPainter(const TGIFPainter&) = delete;
    TGIFPainter& operator=(const TGIFPainter&) = delete;

    // Starts the painter: on its own thread with goAsync (on the calling thread when no
    // thread can be had), otherwise on the calling thread at once.
    void Start();
    // Asks the painter to end; a request already made is still carried out.
    void Terminate();
    // Carries out the painter's requests until it has painted once or has ended. Raises
    // again whatever ended it before it could paint.
    void WaitForFirstPaint();
    // Terminates the painter, carries out its requests until it has ended, and joins it.
    void WaitFor();

    bool Painted() const;

  private:
    // The painter's own work, on its thread.
    void Execute();
    // Paints frame Index onto the canvas; carried out on the waiting thread.
    void PaintFrame(int Index);
    // Hands Request to the waiting thread and returns when it has been carried out;
    // raises again what the request raised.
    void Synchronize(const std::function<void()>& Request);
    // Carries out the pending request, if any; called with Lock held.
    void RunPending(std::unique_lock<std::mutex>& Held);
    // Waits, carrying out requests, until Done holds; called with Lock held.
    void ServeUntil(std::unique_lock<std::mutex>& Held, const std::function<bool()>& Done);

    TGIFImage& Image;
    TCanvas& Canvas;
    TRect Rect;
    TGIFDrawOptions Options;

    mutable std::mutex Lock;
    std::condition_variable Signal;
    std::thread Thread;
    bool Async = false;
    const std::function<void()>* Pending = nullptr;
    bool PendingTaken = false;
    std::exception_ptr PendingFailure;
    bool PaintedOnce = false;
    bool Ended = false;
    bool Terminated = false;
    std::exception_ptr Failure;
};
