/*
 * Encodes each 8-, 24- or 32-bit uncompressed frame as one JPEG picture with libjpeg, and hands
 * every picture to the sink as a key frame. Begin checks the input once, derives the JPEG quality
 * and sizes the output buffer, and each Compress after it encodes one frame with that setup. One
 * libjpeg compression object and one output buffer serve all frames, and libjpeg errors come back
 * through longjmp to Encode, which then fails the frame.
 */
#include "platform/avifile/motion_jpeg_compressor.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

// Takes the place of libjpeg's default error exit, so that an error returns to the setjmp in
// Encode instead of ending the process.
void LeaveOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}
void NoMessages(j_common_ptr) {}

// Motion JPEG: every frame a baseline JPEG picture, every frame a key frame.
class TMotionJpeg : public TVideoCompressor {
  public:
    TMotionJpeg() {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = LeaveOnError;
        errors_.manager.output_message = NoMessages;
        // The object is created once and reused for every frame.
        jpeg_create_compress(&info_);
    }
    ~TMotionJpeg() override {
        jpeg_destroy_compress(&info_);
        std::free(buffer_);
    }
    TMotionJpeg(const TMotionJpeg&) = delete;
    TMotionJpeg& operator=(const TMotionJpeg&) = delete;

    bool Begin(const TBitmapFormat& Input, const AVICOMPRESSOPTIONS& Options, TFrameRate,
               TBitmapFormat& Output) override {
        const BITMAPINFOHEADER& h = Input.Header;
        // Only uncompressed rows are taken: 24- and 32-bit rows go to libjpeg as BGR and BGRX, and
        // 8-bit rows are expanded through the colour table.
        if (h.biCompression != BI_RGB ||
            (h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32))
            return false;
        // A negative biHeight marks a top-down bitmap, so heights are checked by their magnitude;
        // 65500 is the largest dimension libjpeg accepts.
        if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65500 || std::abs(h.biHeight) > 65500)
            return false;
        if (h.biBitCount == 8 && Input.ColourTable.empty()) return false;
        input_ = Input;
        const uint32_t quality =
            Options.dwQuality == 0 ? MotionJpegDefaultQuality : Options.dwQuality;
        // For example, dwQuality 0 takes MotionJpegDefaultQuality, 8500, which gives 85; 7550
        // gives 75; 20000 is capped at 100; and 50 gives 0, which is raised to 1 below.
        quality_ = static_cast<int>(std::min<uint32_t>(quality / 100, 100));
        if (quality_ < 1) quality_ = 1;
        row_.resize(static_cast<size_t>(h.biWidth) * 3);
        // A first guess at one picture's size: for 640 by 480 it is 640*480*3/2 + 65536 = 526336
        // bytes. The buffer only grows, and a failed allocation leaves it null, which Compress
        // turns into AVIERR_ERROR.
        const unsigned long wanted =
            static_cast<unsigned long>(h.biWidth) * std::abs(h.biHeight) * 3 / 2 + 65536;
        if (wanted > capacity_) {
            std::free(buffer_);
            buffer_ = static_cast<unsigned char*>(std::malloc(wanted));
            capacity_ = buffer_ != nullptr ? wanted : 0;
        }
        Output = TBitmapFormat{};
        Output.Header.biWidth = h.biWidth;
        Output.Header.biHeight = std::abs(h.biHeight);
        Output.Header.biBitCount = 24;
        Output.Header.biCompression = MakeFourCC('M', 'J', 'P', 'G');
        Output.Header.biSizeImage =
            static_cast<uint32_t>(h.biWidth) * static_cast<uint32_t>(std::abs(h.biHeight)) * 3;
        return true;
    }

    HRESULT Compress(const uint8_t* Bits, uint32_t Size, TChunkSink& Sink) override {
        const uint32_t height = static_cast<uint32_t>(std::abs(input_.Header.biHeight));
        const uint32_t stride = input_.RowBytes();
        // The product is taken in 64 bits, so it cannot wrap around below Size.
        if (static_cast<uint64_t>(stride) * height > Size) return AVIERR_BADPARAM;
        unsigned long length = 0;
        if (buffer_ == nullptr || !Encode(Bits, stride, height, &length) || length > UINT32_MAX)
            return AVIERR_ERROR;
        return Sink.Put(buffer_, static_cast<uint32_t>(length), true);
    }

  private:
    // Kept free of objects with destructors: a libjpeg error leaves through longjmp.
    bool Encode(const uint8_t* bits, uint32_t stride, uint32_t height, unsigned long* length) {
        // After a libjpeg error, control comes back here with 1, and jpeg_abort_compress drops the
        // half-written picture so that info_ serves the next frame.
        if (setjmp(errors_.escape) != 0) {
            jpeg_abort_compress(&info_);
            return false;
        }
        // libjpeg writes into our buffer and replaces it by a larger one when it fills up.
        given_ = buffer_;
        // written_ goes in as the buffer's capacity and comes back as the length of the JPEG data.
        written_ = capacity_;
        jpeg_mem_dest(&info_, &buffer_, &written_);
        info_.image_width = static_cast<JDIMENSION>(input_.Header.biWidth);
        info_.image_height = height;
        info_.input_components = 3;
        info_.in_color_space = JCS_EXT_BGR;
        if (input_.Header.biBitCount == 32) {
            info_.input_components = 4;
            info_.in_color_space = JCS_EXT_BGRX;
        }
        jpeg_set_defaults(&info_);
        jpeg_set_quality(&info_, quality_, TRUE);
        jpeg_start_compress(&info_, TRUE);
        // A positive height means the rows are stored bottom-up, so scanline y is read from row
        // height - 1 - y; with a height of 480, the first scanline is row 479.
        const bool bottomUp = input_.Header.biHeight > 0;
        while (info_.next_scanline < height) {
            const uint32_t y = info_.next_scanline;
            const uint8_t* source =
                bits + static_cast<size_t>(bottomUp ? height - 1 - y : y) * stride;
            JSAMPROW row = const_cast<JSAMPROW>(source);
            if (input_.Header.biBitCount == 8) {
                ExpandPaletteRow(source);
                row = row_.data();
            }
            jpeg_write_scanlines(&info_, &row, 1);
        }
        jpeg_finish_compress(&info_);
        // libjpeg replaced the buffer when it filled up, so the old one is freed and the new one
        // is kept; its recorded capacity is set to the length written, which the new buffer holds
        // at least.
        if (buffer_ != given_) {
            std::free(given_);
            capacity_ = written_;
        }
        *length = written_;
        return true;
    }

    // Each colour table entry is four bytes with blue, green and red first, so copying three bytes
    // gives BGR. An index past the end of the table takes entry 0.
    void ExpandPaletteRow(const uint8_t* source) {
        const size_t colours = input_.ColourTable.size() / 4;
        const uint8_t* table = input_.ColourTable.data();
        uint8_t* out = row_.data();
        for (int32_t x = 0; x < input_.Header.biWidth; ++x, out += 3) {
            const size_t index = source[x] < colours ? source[x] : 0;
            std::memcpy(out, table + index * 4, 3);
        }
    }

    jpeg_compress_struct info_{};
    JpegErrors errors_{};
    TBitmapFormat input_;
    int quality_ = 85;
    std::vector<uint8_t> row_;
    unsigned char* buffer_ = nullptr;
    unsigned long capacity_ = 0;
    unsigned char* given_ = nullptr;
    unsigned long written_ = 0;
};

} // namespace

std::unique_ptr<TVideoCompressor> MakeMotionJpegCompressor() {
    return std::make_unique<TMotionJpeg>();
}
