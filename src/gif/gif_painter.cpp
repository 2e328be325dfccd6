/*
 * Runs one painter per animated draw. Start either runs Execute on a new thread or runs it inline.
 * Execute hands its paint to Synchronize, so the frame is actually drawn by the thread waiting in
 * ServeUntil through WaitForFirstPaint or WaitFor. One mutex and condition variable guard every
 * shared flag. Pending, PendingTaken and PendingFailure carry a request and its outcome between
 * threads, PaintedOnce and Ended tell waiters when to return, and Failure keeps what ended
 * Execute. The thread must be joined through WaitFor, which the destructor also calls.
 */
#include "gif/gif_painter.h"

#include <system_error>

#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "platform/graphics/canvas.h"

TGIFPainter::TGIFPainter(TGIFImage& Image, TCanvas& Canvas, const TRect& Rect,
                         TGIFDrawOptions Options)
    : Image(Image), Canvas(Canvas), Rect(Rect), Options(Options) {}

TGIFPainter::~TGIFPainter() {
    WaitFor();
}

void TGIFPainter::Start() {
    if ((Options & DrawOption(goAsync)) != 0) {
        // Set before the thread starts: the thread reads it.
        Async = true;
        try {
            Thread = std::thread([this] { Execute(); });
            return;
        } catch (const std::system_error&) {
            // No thread to be had: the painter does its work here and now.
            Async = false;
        }
    }
    // Here Async is false, so Synchronize runs the paint directly on this thread.
    Execute();
}

void TGIFPainter::Terminate() {
    const std::lock_guard<std::mutex> held(Lock);
    Terminated = true;
}

bool TGIFPainter::Painted() const {
    const std::lock_guard<std::mutex> held(Lock);
    return PaintedOnce;
}

void TGIFPainter::Execute() {
    try {
        bool go;
        {
            const std::lock_guard<std::mutex> held(Lock);
            go = !Terminated;
        }
        if (go) {
            // Only frame 0 is ever painted.
            const std::function<void()> paint = [this] { PaintFrame(0); };
            Synchronize(paint);
        }
    } catch (...) {
        const std::lock_guard<std::mutex> held(Lock);
        // The failure is kept so that WaitForFirstPaint can raise it on the waiting thread.
        Failure = std::current_exception();
    }
    // The object lives until WaitFor has joined this thread, so it may be touched here.
    const std::lock_guard<std::mutex> held(Lock);
    // Ended is set and signalled under the lock, so a ServeUntil waiting for Ended cannot miss the
    // wake-up.
    Ended = true;
    Signal.notify_all();
}

void TGIFPainter::PaintFrame(int Index) {
    TGIFSubImage* frame = Image.Frames->GetImage(Index);
    const bool transparent = (Options & DrawOption(goTransparent)) != 0;
    const bool tile = (Options & DrawOption(goTile)) != 0;

    // Frames that give their area back (to the background or to what was there before)
    // are drawn onto a copy, so that the canvas changes in one step.
    bool disposes = false;
    // Every frame is scanned, not just the one being painted. Any frame that disposes to the
    // background or to the previous state sends the draw through a buffer.
    for (int i = 0; i < Image.Frames->GetCount() && !disposes; ++i) {
        const TGIFGraphicControlExtension* control = Image.Frames->GetImage(i)->ControlExtension;
        disposes = control != nullptr &&
                   (control->GetDisposal() == dmBackground || control->GetDisposal() == dmPrevious);
    }
    if (disposes) {
        TBitmap buffer;
        buffer.Assign(&Canvas.Bitmap());
        frame->Draw(buffer.Canvas(), Rect, transparent, tile);
        Canvas.CopyRect(Rect, buffer.Canvas(), Rect);
    } else {
        frame->Draw(Canvas, Rect, transparent, tile);
    }
    const std::lock_guard<std::mutex> held(Lock);
    PaintedOnce = true;
}

void TGIFPainter::Synchronize(const std::function<void()>& Request) {
    if (!Async) {
        Request();
        return;
    }
    std::unique_lock<std::mutex> held(Lock);
    // Pending points at Request on this thread's stack. That stays valid because this call does
    // not return until the server has cleared Pending.
    Pending = &Request;
    PendingTaken = false;
    PendingFailure = nullptr;
    Signal.notify_all();
    Signal.wait(held, [this] { return Pending == nullptr; });
    if (PendingFailure) {
        const std::exception_ptr failure = PendingFailure;
        PendingFailure = nullptr;
        std::rethrow_exception(failure);
    }
}

void TGIFPainter::RunPending(std::unique_lock<std::mutex>& Held) {
    const std::function<void()>* request = Pending;
    // PendingTaken stops ServeUntil from starting the same request again while it runs unlocked.
    PendingTaken = true;
    // The request runs without the lock because PaintFrame takes Lock itself to set PaintedOnce.
    // Holding the lock here would deadlock.
    Held.unlock();
    std::exception_ptr failure;
    try {
        (*request)();
    } catch (...) {
        failure = std::current_exception();
    }
    Held.lock();
    PendingFailure = failure;
    Pending = nullptr;
    Signal.notify_all();
}

void TGIFPainter::ServeUntil(std::unique_lock<std::mutex>& Held,
                             const std::function<bool()>& Done) {
    for (;;) {
        // Requests are served before Done is checked, so a paint that sets PaintedOnce is carried
        // out before the wait ends.
        if (Pending != nullptr && !PendingTaken) {
            RunPending(Held);
            continue;
        }
        if (Done()) return;
        Signal.wait(Held);
    }
}

void TGIFPainter::WaitForFirstPaint() {
    std::unique_lock<std::mutex> held(Lock);
    ServeUntil(held, [this] { return PaintedOnce || Ended; });
    // An error is raised only if nothing was painted. A failure after the first paint is not
    // raised here.
    if (!PaintedOnce && Failure) std::rethrow_exception(Failure);
}

void TGIFPainter::WaitFor() {
    {
        std::unique_lock<std::mutex> held(Lock);
        // Terminated is set before serving, so an Execute that has not yet made its check skips
        // the paint.
        Terminated = true;
        if (Async) ServeUntil(held, [this] { return Ended; });
    }
    // The join happens outside the lock, because Execute takes Lock as it ends.
    if (Thread.joinable()) Thread.join();
}
