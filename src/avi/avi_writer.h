#pragma once

#include <cstdint>
#include <memory>

#include "platform/avifile/avifile.h"

class TBitmap;

// One AVI file being written: a video stream compressed by the chosen codec and at most
// one PCM sound stream. After any failing step the writer refuses all further work.
struct AVI_WRITER_CLASS {
    PAVIFILE AviFile = nullptr;
    WAVEFORMATEX AudioFormat;
    uint32_t VideoScale = 0;
    uint32_t VideoRate = 0;
    PAVISTREAM AudioStream = nullptr;
    PAVISTREAM VideoStream = nullptr;
    PAVISTREAM CompressedStream = nullptr;
    uint32_t NextFrame = 0;
    uint32_t NextSample = 0;
    bool Failed = false;
};

// The time scale the AVI compile opens its writer with.
inline constexpr double AviTimeScale = 100000.0;

// Whether the video stream header can hold the rate trunc(TimeScale x RateFactor) over the
// scale trunc(TimeScale): both within 32 bits and above 0, and the file header's
// microseconds per frame, 1000000 x scale / rate, within 32 bits too. With the AVI
// compile's time scale: about 0.00024 to 42949.67295 frames per second.
bool RateFitsAviHeader(double TimeScale, double RateFactor);

// A new writer on a new file, or null when the file cannot be created. The video runs at
// trunc(TimeScale x RateFactor) / trunc(TimeScale) frames per second; a rate the header
// cannot hold (see RateFitsAviHeader) is kept at the nearest one it can.
AVI_WRITER_CLASS* OpenWriter(const char* FileName, double TimeScale, double RateFactor);
HRESULT PrepareVideoStream(AVI_WRITER_CLASS* Writer, const TBitmap* Frame,
                           const AVICOMPRESSOPTIONS* Options, bool ShowCodecWindow, void* Parent);
// Adds the whole sound of a PCM WAV file. AVIERR_FILEOPEN for a file that cannot be opened
// or read; raises EInvalidAudio for one that is not usable PCM sound; the writer stays
// usable after either.
HRESULT WriteWaveAudio(AVI_WRITER_CLASS* Writer, const char* FileName);
// AVIERR_BADSIZE when the file takes no more frames (the file system has no room for
// them); the file stays completable with the frames before.
HRESULT WriteVideoFrame(AVI_WRITER_CLASS* Writer, const TBitmap* Frame);
// Writes out the frames the compressor still holds and writes the file's headers and
// indexes, without yet putting the file in its path's place; the writer takes no more
// work. Trailing frames (and sound) the file system had no room for are left out, and
// NextFrame and NextSample then count what the file holds. AVIERR_FILEWRITE when the file
// cannot be completed (no room even for its headers and an empty index, another write
// failure): no file is left then.
HRESULT FinishWriter(AVI_WRITER_CLASS* Writer);
// Completes the file (finishing it first unless FinishWriter did) and frees the writer.
// AVIERR_FILEWRITE when the file could not be completed: no file is left then.
HRESULT ReleaseWriter(AVI_WRITER_CLASS* Writer);
// Frees the writer without making its file: nothing is left at its path.
void DiscardWriter(AVI_WRITER_CLASS* Writer);

struct AviWriterRelease {
    void operator()(AVI_WRITER_CLASS* Writer) const { ReleaseWriter(Writer); }
};
using AviWriterHandle = std::unique_ptr<AVI_WRITER_CLASS, AviWriterRelease>;
