/*
 * Provides a Video for Windows–style AVI writing interface on top of TRiffAviFile. A TAVIFile owns
 * the RIFF writer and is reference counted. Each TAVIFileStream holds a reference to its file, and
 * each TCompressedStream holds one to the file stream beneath it, so releases can come in any
 * order and the file completes when the last reference goes. Every call that touches the RIFF
 * writer takes the file's mutex, because a compressed stream may write chunks from its worker
 * thread. The free functions check handles and arguments and turn them into calls on these
 * objects.
 */
#include "platform/avifile/avifile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/avifile/bitmap_format.h"
#include "platform/avifile/compression_worker.h"
#include "platform/avifile/riff_avi_file.h"
#include "platform/avifile/video_compressor.h"

class TAVIFile {
  public:
    explicit TAVIFile(std::unique_ptr<TRiffAviFile> riff) : riff_(std::move(riff)) {}
    void AddRef() { ++references_; }
    // When the last reference goes, the RIFF writer is completed before deletion, so a file is
    // finished even without AVIFileComplete; its result is dropped here.
    uint32_t Release() {
        const uint32_t left = --references_;
        if (left == 0) {
            riff_->Complete();
            delete this;
        }
        return left;
    }
    TRiffAviFile& Riff() { return *riff_; }
    // Held while a stream works on the file: a compressing stream writes from a thread of
    // its own.
    std::mutex& Lock() { return lock_; }

  private:
    // The destructor is private, so a file is deleted only through Release.
    ~TAVIFile() = default;
    std::unique_ptr<TRiffAviFile> riff_;
    std::mutex lock_;
    // The creator holds the first reference; AVIFileOpen hands it to the caller.
    uint32_t references_ = 1;
};

class TAVIStream {
  public:
    virtual HRESULT SetFormat(const uint8_t* Format, uint32_t Size) = 0;
    virtual HRESULT Write(const uint8_t* Data, uint32_t Size, uint32_t Samples, uint32_t Flags) = 0;
    virtual uint64_t Length() = 0;
    void AddRef() { ++references_; }
    uint32_t Release() {
        const uint32_t left = --references_;
        if (left == 0) {
            // Close runs before delete because, inside the destructor, a virtual call would reach
            // only this base's empty Close.
            Close();
            delete this;
        }
        return left;
    }

  protected:
    virtual ~TAVIStream() = default;
    // The stream's last work, done while it is still whole: another thread may be using it.
    virtual void Close() {}

  private:
    uint32_t references_ = 1;
};

namespace {

// A stream of the file itself: formats and chunks go to the file as they are.
class TAVIFileStream : public TAVIStream {
  public:
    // The stream keeps its file alive until its own destructor releases it.
    TAVIFileStream(TAVIFile* file, int number) : file_(file), number_(number) { file_->AddRef(); }

    HRESULT SetFormat(const uint8_t* Format, uint32_t Size) override {
        std::lock_guard<std::mutex> lock(file_->Lock());
        return file_->Riff().SetFormat(number_, std::vector<uint8_t>(Format, Format + Size));
    }
    HRESULT Write(const uint8_t* Data, uint32_t Size, uint32_t Samples, uint32_t Flags) override {
        return WriteChunk(false, Data, Size, Samples, Flags);
    }
    uint64_t Length() override {
        std::lock_guard<std::mutex> lock(file_->Lock());
        return file_->Riff().Length(number_);
    }
    void SetHandler(FOURCC code) {
        std::lock_guard<std::mutex> lock(file_->Lock());
        file_->Riff().SetHandler(number_, code);
    }
    TFrameRate Rate() const {
        std::lock_guard<std::mutex> lock(file_->Lock());
        const AVISTREAMINFO& info = file_->Riff().Info(number_);
        return {info.dwScale, info.dwRate};
    }
    void MarkFailed() {
        std::lock_guard<std::mutex> lock(file_->Lock());
        file_->Riff().MarkFailed();
    }
    HRESULT WriteChunk(bool compressed, const uint8_t* Data, uint32_t Size, uint32_t Samples,
                       uint32_t Flags) {
        std::lock_guard<std::mutex> lock(file_->Lock());
        // Chunks are refused until the stream's format has been set.
        if (!file_->Riff().HasFormat(number_)) return AVIERR_BADFORMAT;
        return file_->Riff().WriteChunk(number_, compressed, Data, Size, Samples, Flags);
    }

  private:
    ~TAVIFileStream() override { file_->Release(); }
    TAVIFile* file_;
    int number_;
};

// Compresses each frame and hands the chunks to the file stream below it. A compressor that
// does real work runs on a thread of its own, a frame or two behind the caller, who makes
// the next frame meanwhile; a failure then comes back from the write after it. Frames the
// compressor still holds are written when the stream is released.
class TCompressedStream : public TAVIStream, private TChunkSink {
  public:
    TCompressedStream(TAVIFileStream* target, std::unique_ptr<TVideoCompressor> compressor,
                      const AVICOMPRESSOPTIONS& options)
        : target_(target), compressor_(std::move(compressor)), options_(options) {
        // The compressed stream keeps the file stream alive until its destructor.
        target_->AddRef();
    }

    HRESULT SetFormat(const uint8_t* Format, uint32_t Size) override {
        TBitmapFormat input, output;
        // began_ is set even if a later step fails, so a second SetFormat is always refused.
        if (began_ || !TBitmapFormat::Parse(Format, Size, input)) return AVIERR_BADFORMAT;
        began_ = true;
        if (!compressor_->Begin(input, options_, target_->Rate(), output)) return AVIERR_BADFORMAT;
        // The height may be negative, so its absolute value is used. For example, rows of 5760
        // bytes with a height of -1080 give 6220800 bytes.
        const uint64_t frameBytes =
            static_cast<uint64_t>(input.RowBytes()) *
            static_cast<uint32_t>(std::abs(static_cast<int64_t>(input.Header.biHeight)));
        // On any failure frameBytes_ stays 0, which Write and Close test.
        if (frameBytes == 0 || frameBytes > UINT32_MAX) return AVIERR_BADFORMAT;
        const std::vector<uint8_t> bytes = output.Serialize();
        const HRESULT set = target_->SetFormat(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (set != AVIERR_OK) return set;
        frameBytes_ = static_cast<uint32_t>(frameBytes);
        if (compressor_->WritesCompressedChunks()) {
            try {
                // Only a compressor that writes compressed chunks gets its own thread. Its
                // Compress calls Put on this stream from that thread.
                worker_ = std::make_unique<TCompressionWorker>(
                    frameBytes_, WaitingFrames, [this](const uint8_t* frame) {
                        return compressor_->Compress(frame, frameBytes_, *this);
                    });
            } catch (const std::system_error&) {
                // No thread to be had: the frames are compressed as they come.
            }
        }
        return AVIERR_OK;
    }
    // Samples and Flags are not used: each frame becomes the chunks the compressor produces. Only
    // the first frameBytes_ bytes of a larger buffer are read.
    HRESULT Write(const uint8_t* Data, uint32_t Size, uint32_t, uint32_t) override {
        if (frameBytes_ == 0) return AVIERR_BADFORMAT;
        if (Size < frameBytes_) return AVIERR_BADPARAM;
        if (worker_) return worker_->Submit(Data);
        return compressor_->Compress(Data, frameBytes_, *this);
    }
    uint64_t Length() override { return target_->Length(); }

  private:
    static constexpr size_t WaitingFrames = 2;

    // Waits for the compressing thread and writes out the frames the compressor holds.
    // Frames the codec or memory failed on leave a file that cannot be trusted; frames the
    // file had no room for leave it complete with those before.
    void Close() override {
        HRESULT status = AVIERR_OK;
        if (worker_) {
            status = worker_->Finish();
            worker_.reset();
        }
        // The compressor's held frames are flushed only when the format was set and the worker
        // finished without error.
        if (frameBytes_ != 0 && status == AVIERR_OK) status = compressor_->Finish(*this);
        // A BADSIZE status, like OK, leaves the file unmarked.
        if (status != AVIERR_OK && status != AVIERR_BADSIZE) target_->MarkFailed();
    }
    ~TCompressedStream() override { target_->Release(); }
    // Every chunk is one frame; its key-frame flag is the compressor's.
    HRESULT Put(const uint8_t* Data, uint32_t Size, bool KeyFrame) override {
        // Each chunk counts as one sample.
        return target_->WriteChunk(compressor_->WritesCompressedChunks(), Data, Size, 1,
                                   KeyFrame ? AVIIF_KEYFRAME : 0);
    }

    TAVIFileStream* target_;
    std::unique_ptr<TVideoCompressor> compressor_;
    AVICOMPRESSOPTIONS options_;
    uint32_t frameBytes_ = 0;
    bool began_ = false;
    std::unique_ptr<TCompressionWorker> worker_;
};

} // namespace

// Both functions do nothing: there is no global state to set up or tear down.
void AVIFileInit() {}

void AVIFileExit() {}

HRESULT AVIFileOpen(PAVIFILE* File, const char* Path, uint32_t Mode, const void*) {
    if (File == nullptr || Path == nullptr) return AVIERR_BADPARAM;
    *File = nullptr;
    // *File is cleared first, so the caller sees null on every failure after the argument checks.
    // Mode must include OF_CREATE.
    if ((Mode & OF_CREATE) == 0) return AVIERR_BADFLAGS;
    std::unique_ptr<TRiffAviFile> riff = TRiffAviFile::Create(Path);
    if (!riff) return AVIERR_FILEOPEN;
    *File = new TAVIFile(std::move(riff));
    return AVIERR_OK;
}

HRESULT AVIFileCreateStream(PAVIFILE File, PAVISTREAM* Stream, const AVISTREAMINFO* Info) {
    if (File == nullptr) return AVIERR_BADHANDLE;
    if (Stream == nullptr || Info == nullptr) return AVIERR_BADPARAM;
    *Stream = nullptr;
    AVISTREAMINFO info = *Info;
    // A video stream with no handler is given 'DIB ' as its handler.
    if (info.fccType == streamtypeVIDEO && info.fccHandler == 0)
        info.fccHandler = MakeFourCC('D', 'I', 'B', ' ');
    const int number = File->Riff().AddStream(info);
    // A negative stream number from AddStream is reported as a memory error.
    if (number < 0) return AVIERR_MEMORY;
    *Stream = new TAVIFileStream(File, number);
    return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* Compressed, PAVISTREAM Source,
                                const AVICOMPRESSOPTIONS* Options, const void*) {
    if (Compressed == nullptr || Source == nullptr || Options == nullptr) return AVIERR_BADPARAM;
    *Compressed = nullptr;
    // Source must be a stream made by AVIFileCreateStream, so compressed streams cannot be
    // stacked.
    auto* target = dynamic_cast<TAVIFileStream*>(Source);
    if (target == nullptr) return AVIERR_UNSUPPORTED;
    const TCompressorInfo* info = FindCompressor(Options->fccHandler);
    if (info == nullptr) return AVIERR_NOCOMPRESSOR;
    std::unique_ptr<TVideoCompressor> compressor = info->Create();
    if (!compressor) return AVIERR_NOCOMPRESSOR;
    AVICOMPRESSOPTIONS options = *Options;
    // The handler code written to the file comes from FileCode and is set on the target stream
    // after the compressed stream is made.
    options.fccHandler = FileCode(*info, Options->fccHandler);
    *Compressed = new TCompressedStream(target, std::move(compressor), options);
    target->SetHandler(options.fccHandler);
    return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM Stream, int32_t, const void* Format, int32_t Size) {
    if (Stream == nullptr) return AVIERR_BADHANDLE;
    // Size must be positive; the position argument is not used.
    if (Format == nullptr || Size <= 0) return AVIERR_BADPARAM;
    return Stream->SetFormat(static_cast<const uint8_t*>(Format), static_cast<uint32_t>(Size));
}

HRESULT AVIStreamWrite(PAVISTREAM Stream, int32_t, int32_t Samples, const void* Buffer,
                       int32_t Bytes, uint32_t Flags, int32_t* SamplesWritten,
                       int32_t* BytesWritten) {
    if (Stream == nullptr) return AVIERR_BADHANDLE;
    // A null Buffer is allowed only with 0 bytes. The start position is not used.
    if ((Buffer == nullptr && Bytes != 0) || Bytes < 0 || Samples < 0) return AVIERR_BADPARAM;
    const HRESULT result =
        Stream->Write(static_cast<const uint8_t*>(Buffer), static_cast<uint32_t>(Bytes),
                      static_cast<uint32_t>(Samples), Flags);
    // On success the counts report what was asked for; on failure they report 0.
    if (SamplesWritten != nullptr) *SamplesWritten = result == AVIERR_OK ? Samples : 0;
    if (BytesWritten != nullptr) *BytesWritten = result == AVIERR_OK ? Bytes : 0;
    return result;
}

int32_t AVIStreamLength(PAVISTREAM Stream) {
    if (Stream == nullptr) return -1;
    // A null stream gives -1, and a longer length is clamped to INT32_MAX.
    return static_cast<int32_t>(std::min<uint64_t>(Stream->Length(), INT32_MAX));
}

uint32_t AVIStreamRelease(PAVISTREAM Stream) {
    // A null handle gives 0 and releases nothing.
    return Stream != nullptr ? Stream->Release() : 0;
}

uint32_t AVIFileRelease(PAVIFILE File) {
    return File != nullptr ? File->Release() : 0;
}

HRESULT AVIFileFinish(PAVIFILE File) {
    if (File == nullptr) return AVIERR_BADHANDLE;
    // The lock makes this wait for any chunk write in progress on a compressing thread.
    std::lock_guard<std::mutex> lock(File->Lock());
    return File->Riff().Finish();
}

HRESULT AVIFileComplete(PAVIFILE File) {
    if (File == nullptr) return AVIERR_BADHANDLE;
    std::lock_guard<std::mutex> lock(File->Lock());
    return File->Riff().Complete();
}

void AVIFileDiscard(PAVIFILE File) {
    if (File == nullptr) return;
    std::lock_guard<std::mutex> lock(File->Lock());
    File->Riff().Discard();
}

HRESULT AVISaveOptionsFree(int Streams, AVICOMPRESSOPTIONS** Options) {
    if (Options == nullptr) return AVIERR_BADPARAM;
    for (int i = 0; i < Streams; ++i) {
        // Null entries are skipped. Each other entry has its format and parameter pointers and
        // their sizes cleared.
        if (Options[i] == nullptr) continue;
        Options[i]->lpFormat = nullptr;
        Options[i]->cbFormat = 0;
        Options[i]->lpParms = nullptr;
        Options[i]->cbParms = 0;
    }
    return AVIERR_OK;
}

void AVIFileSetRiffSizeLimit(PAVIFILE File, uint64_t Bytes) {
    // A null file is ignored.
    if (File != nullptr) File->Riff().SetRiffSizeLimit(Bytes);
}
