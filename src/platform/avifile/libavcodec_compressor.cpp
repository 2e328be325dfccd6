/*
 * Adapts a libavcodec encoder to TVideoCompressor for uncompressed 8-, 24- or 32-bit BI_RGB
 * frames. Begin checks the input format, then opens the encoder configured from the AVI options
 * and frame rate. It sets up either the built-in 4:2:0 converter or a libswscale context, and
 * fills in the output format with any extradata. Each Compress converts one frame into the
 * encoder's picture, sends it and drains whatever packets are ready into the sink. Finish flushes
 * the encoder once and drains the rest. The object owns the encoder, frame, packet and scaler and
 * frees them in its destructor.
 */
#include "platform/avifile/libavcodec_compressor.h"
#include "platform/avifile/yuv420_converter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/avifile/libav_library.h"

namespace {

bool Supports(const AVCodec* encoder, AVPixelFormat format) {
    // A null list means the encoder declares no formats, so any is assumed to work; otherwise the
    // list ends with AV_PIX_FMT_NONE.
    if (encoder->pix_fmts == nullptr) return true;
    for (const AVPixelFormat* f = encoder->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format) return true;
    return false;
}

// DIB pixels are stored blue first, and at 32 bits the fourth byte is unused; any other depth is
// refused in Begin.
AVPixelFormat SourceFormat(uint16_t bitCount) {
    switch (bitCount) {
    case 8:
        return AV_PIX_FMT_PAL8;
    case 24:
        return AV_PIX_FMT_BGR24;
    case 32:
        return AV_PIX_FMT_BGR0;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// One frame's time, as small a fraction as the codecs take (MPEG-4 allows a denominator
// of at most 65,535).
AVRational FrameDuration(const TLibav& lib, TFrameRate rate) {
    // Scale/Rate is seconds per frame: Scale 1000, Rate 29970 reduces to 100/2997, and a fraction
    // whose terms exceed 65535 is approximated within that bound.
    if (rate.Scale == 0 || rate.Rate == 0) return AVRational{1, 25};
    AVRational duration{1, 25};
    lib.Reduce(&duration.num, &duration.den, rate.Scale, rate.Rate, 65535);
    // Any result without a positive numerator and denominator falls back to 1/25 as well.
    if (duration.num <= 0 || duration.den <= 0) return AVRational{1, 25};
    return duration;
}

class TLibavcodecCompressor : public TVideoCompressor {
  public:
    TLibavcodecCompressor(const TLibav& lib, const TLibavcodecCodec& codec)
        : lib_(lib), codec_(codec) {}
    // These free functions accept null handles, so a Begin that stopped part way leaves nothing
    // the destructor cannot release.
    ~TLibavcodecCompressor() override {
        lib_.SwsFreeContext(scaler_);
        lib_.FrameFree(&frame_);
        lib_.PacketFree(&packet_);
        lib_.FreeContext(&context_);
    }
    TLibavcodecCompressor(const TLibavcodecCompressor&) = delete;
    TLibavcodecCompressor& operator=(const TLibavcodecCompressor&) = delete;

    bool Begin(const TBitmapFormat& Input, const AVICOMPRESSOPTIONS& Options, TFrameRate Rate,
               TBitmapFormat& Output) override {
        const BITMAPINFOHEADER& h = Input.Header;
        const AVPixelFormat source = SourceFormat(h.biBitCount);
        // A set context_ means Begin already ran, so a second call is refused; INT32_MIN is
        // refused because it has no positive absolute value for std::abs below.
        if (context_ != nullptr || h.biCompression != BI_RGB || source == AV_PIX_FMT_NONE ||
            h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
            return false;
        if (h.biBitCount == 8) {
            // The palette is copied once and used for every frame; a table shorter than 256
            // entries leaves the rest zero, and a longer one is cut.
            if (Input.ColourTable.empty()) return false;
            std::memcpy(palette_, Input.ColourTable.data(),
                        std::min(Input.ColourTable.size(), sizeof palette_));
        }
        width_ = h.biWidth;
        height_ = std::abs(h.biHeight);
        // Refused before the encoder sees them: some leak what they set up when they refuse.
        if (width_ % codec_.SizeMultiple != 0 || height_ % codec_.SizeMultiple != 0) return false;
        bottomUp_ = h.biHeight > 0;
        // stride_ is the padded DIB row, e.g. 304 bytes for 101 pixels at 24 bits, and stride_
        // times height_ is the least a frame passed to Compress must hold.
        stride_ = Input.RowBytes();

        const AVCodec* encoder = lib_.FindEncoderByName(codec_.Encoder);
        const AVPixelFormat target = lib_.GetPixFmt(codec_.PixelFormat);
        if (encoder == nullptr || target == AV_PIX_FMT_NONE || !Supports(encoder, target))
            return false;
        context_ = lib_.AllocContext(encoder);
        if (context_ == nullptr) return false;
        // Configure must run between allocating and opening, because avcodec_open2 reads these
        // fields.
        Configure(Options, Rate, target);
        if (lib_.Open(context_, encoder, nullptr) < 0) return false;

        frame_ = lib_.FrameAlloc();
        packet_ = lib_.PacketAlloc();
        if (frame_ == nullptr || packet_ == nullptr) return false;
        frame_->format = target;
        frame_->width = width_;
        frame_->height = height_;
        if (lib_.FrameGetBuffer(frame_, 0) < 0) return false;
        // Planar 4:2:0 has a converter of our own, several times faster than libswscale's.
        if (target == AV_PIX_FMT_YUV420P) {
            yuv_ = std::make_unique<TYuv420Converter>(width_, height_, h.biBitCount,
                                                      reinterpret_cast<const uint8_t*>(palette_));
        } else {
            scaler_ = lib_.SwsGetContext(width_, height_, source, width_, height_, target,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (scaler_ == nullptr) return false;
            scalerInput_.resize(static_cast<size_t>(stride_) * height_ + ScalerReadsPast);
        }

        Output = TBitmapFormat{};
        Output.Header.biWidth = width_;
        Output.Header.biHeight = height_;
        // An encoder that reports a coded bit depth decides biBitCount; otherwise the codec's
        // fixed figure is used.
        Output.Header.biBitCount = context_->bits_per_coded_sample > 0
                                       ? static_cast<uint16_t>(context_->bits_per_coded_sample)
                                       : codec_.BitCount;
        Output.Header.biCompression = Options.fccHandler;
        // An estimate of one frame from the bit count, capped at UINT32_MAX: 640 by 480 at 12 bits
        // gives 460800 bytes.
        const uint64_t imageBytes =
            static_cast<uint64_t>(width_) * height_ * Output.Header.biBitCount / 8;
        Output.Header.biSizeImage =
            static_cast<uint32_t>(std::min<uint64_t>(imageBytes, UINT32_MAX));
        // Extradata is read from the opened context and travels in the stream format as its codec
        // data.
        if (context_->extradata != nullptr && context_->extradata_size > 0)
            Output.CodecData.assign(context_->extradata,
                                    context_->extradata + context_->extradata_size);
        return true;
    }

    HRESULT Compress(const uint8_t* Bits, uint32_t Size, TChunkSink& Sink) override {
        // Before a successful Begin neither converter exists, and after Finish the encoder takes
        // no more frames.
        if ((scaler_ == nullptr && !yuv_) || finished_) return AVIERR_ERROR;
        if (static_cast<uint64_t>(stride_) * height_ > Size) return AVIERR_BADPARAM;
        // The encoder may still reference the last picture's buffers; av_frame_make_writable gives
        // the frame its own copy in that case, so converting in place cannot alter a picture the
        // encoder still reads.
        if (lib_.FrameMakeWritable(frame_) < 0) return AVIERR_MEMORY;
        if (scaler_ != nullptr) {
            std::memcpy(scalerInput_.data(), Bits, static_cast<size_t>(stride_) * height_);
            Bits = scalerInput_.data();
        }
        // Rows bottom-up are read from the last one with a negative stride.
        const uint8_t* top = bottomUp_ ? Bits + static_cast<size_t>(height_ - 1) * stride_ : Bits;
        const int step = bottomUp_ ? -static_cast<int>(stride_) : static_cast<int>(stride_);
        if (yuv_) {
            yuv_->Convert(top, step,
                          {{frame_->data[0], frame_->data[1], frame_->data[2]},
                           {frame_->linesize[0], frame_->linesize[1], frame_->linesize[2]}});
        } else {
            // For PAL8, libswscale takes the palette as the second plane, and the DIB colour table
            // is passed in it as it is.
            const uint8_t* planes[4] = {top, reinterpret_cast<const uint8_t*>(palette_), nullptr,
                                        nullptr};
            const int strides[4] = {step, 0, 0, 0};
            lib_.SwsScale(scaler_, planes, strides, 0, height_, frame_->data, frame_->linesize);
        }
        frame_->pts = nextFrame_++;
        // frameQuality_ is the fixed quantiser's lambda when one was set and 0 otherwise;
        // AV_PICTURE_TYPE_NONE leaves the frame type, key frames included, to the encoder.
        frame_->quality = frameQuality_;
        frame_->pict_type = AV_PICTURE_TYPE_NONE;
        if (lib_.SendFrame(context_, frame_) < 0) return AVIERR_ERROR;
        // An encoder may hold frames back, so one Compress can put no chunks or several into the
        // sink.
        return Drain(Sink);
    }

    HRESULT Finish(TChunkSink& Sink) override {
        // There is nothing to flush before a successful open, and a second Finish returns OK
        // without touching the encoder.
        if (context_ == nullptr || !lib_.IsOpen(context_) || packet_ == nullptr || finished_)
            return AVIERR_OK;
        // finished_ is set before the flush, so Compress refuses further frames even when the
        // flush fails.
        finished_ = true;
        // A null frame tells the encoder that input has ended; Drain then runs until AVERROR_EOF.
        if (lib_.SendFrame(context_, nullptr) < 0) return AVIERR_ERROR;
        return Drain(Sink);
    }

  private:
    void Configure(const AVICOMPRESSOPTIONS& options, TFrameRate rate, AVPixelFormat target) {
        context_->width = width_;
        context_->height = height_;
        context_->pix_fmt = target;
        if (target == AV_PIX_FMT_YUV420P) {
            // What the converter makes, for the codecs that can say so (the VUI of H.264).
            context_->colorspace = AVCOL_SPC_SMPTE170M;
            context_->color_range = AVCOL_RANGE_MPEG;
        }
        context_->time_base = FrameDuration(lib_, rate);
        context_->framerate = av_inv_q(context_->time_base);
        context_->max_b_frames = 0; // AVI keeps frames in the order they are shown
        context_->thread_count = 0; // as many as the machine has
        if ((options.dwFlags & AVICOMPRESSF_KEYFRAMES) != 0 && options.dwKeyFrameEvery > 0) {
            const int every =
                static_cast<int>(std::min<uint32_t>(options.dwKeyFrameEvery, INT_MAX));
            // A GOP codec takes the largest distance between key frames directly; for the others,
            // every 30 becomes 29.
            if (codec_.KeyFrames == TKeyFrameSetting::GroupOfPictures)
                context_->gop_size = every;
            else
                context_->keyint_min = every - 1; // counts the frames between key frames
        }
        if (codec_.HasDataRate && (options.dwFlags & AVICOMPRESSF_DATARATE) != 0 &&
            options.dwBytesPerSecond > 0) {
            // A ceiling over any second of video, as the codec's buffer model holds it, with
            // the same figure as the average to aim at. Below 1,000 bytes a second the
            // encoders refuse to start.
            const int64_t bits = std::max<int64_t>(int64_t{options.dwBytesPerSecond} * 8, 8000);
            context_->bit_rate = bits;
            context_->bit_rate_tolerance = static_cast<int>(std::min<int64_t>(bits, INT_MAX));
            context_->rc_max_rate = bits;
            context_->rc_buffer_size = static_cast<int>(std::min<int64_t>(bits, INT_MAX));
            return;
        }
        // Quality is in hundredths, with 0 meaning the codec's default, and it is capped at 10000.
        const uint32_t quality = options.dwQuality == 0
                                     ? codec_.DefaultQuality
                                     : std::min<uint32_t>(options.dwQuality, 10000);
        switch (codec_.Quality) {
        case TQualityScale::None:
            break;
        case TQualityScale::QuantiserScale: {
            // Maps quality onto quantisers 31 (coarsest) to 1 (finest), rounded: 8500 gives 31 -
            // (255000 + 5000) / 10000 = 31 - 26 = 5; 10000 gives 1 and 0 gives 31.
            const int scale =
                std::clamp(31 - static_cast<int>((quality * 30 + 5000) / 10000), 1, 31);
            context_->flags |= AV_CODEC_FLAG_QSCALE;
            // global_quality is in lambda units, hence FF_QP2LAMBDA; Compress also stamps it on
            // each frame, since with AV_CODEC_FLAG_QSCALE the quantiser comes from the frame's
            // quality.
            context_->global_quality = scale * FF_QP2LAMBDA;
            frameQuality_ = context_->global_quality;
            break;
        }
        case TQualityScale::RateFactor:
            // Maps quality linearly onto a CRF from 51 down to 1: 8500 gives 1 + 50 * 1500 / 10000
            // = 8.5. It is set through the encoder's private options, as CRF is not a context
            // field.
            lib_.OptSetDouble(context_->priv_data, "crf", 1.0 + 50.0 * (10000 - quality) / 10000,
                              0);
            break;
        }
    }

    HRESULT Drain(TChunkSink& sink) {
        for (;;) {
            const int received = lib_.ReceivePacket(context_, packet_);
            // EAGAIN means the encoder wants more input, and EOF means the flush is over; neither
            // is a failure.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return AVIERR_OK;
            if (received < 0) return AVIERR_ERROR;
            const HRESULT put = sink.Put(packet_->data, static_cast<uint32_t>(packet_->size),
                                         (packet_->flags & AV_PKT_FLAG_KEY) != 0);
            // The packet is released before the sink's result is checked, so a failing sink leaves
            // no packet held.
            lib_.PacketUnref(packet_);
            if (put != AVIERR_OK) return put;
        }
    }

    const TLibav& lib_;
    TLibavcodecCodec codec_;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    // libswscale reads up to some bytes past the end of a row, and so past the end of a
    // frame at its last row in memory: it is given a copy of the frame with room after it.
    static constexpr size_t ScalerReadsPast = 64;
    std::vector<uint8_t> scalerInput_;
    std::unique_ptr<TYuv420Converter> yuv_;
    // The DIB colour table, 256 entries of four bytes, zero where the input has fewer.
    uint32_t palette_[256] = {};
    int width_ = 0, height_ = 0;
    uint32_t stride_ = 0;
    // DIBs with a positive biHeight store the bottom row first.
    bool bottomUp_ = true;
    int frameQuality_ = 0;
    int64_t nextFrame_ = 0;
    bool finished_ = false;
};

} // namespace

// Also false when the libraries themselves cannot be loaded; the first call to Libav loads them.
bool EncoderAvailable(const char* Encoder) {
    const TLibav* lib = Libav();
    return lib != nullptr && lib->FindEncoderByName(Encoder) != nullptr;
}

std::unique_ptr<TVideoCompressor> MakeLibavcodecCompressor(const TLibavcodecCodec& Codec) {
    const TLibav* lib = Libav();
    if (lib == nullptr) return nullptr;
    return std::make_unique<TLibavcodecCompressor>(*lib, Codec);
}
