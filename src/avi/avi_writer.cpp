/*
 * Writes AVI files through the AVIFile layer. OpenWriter creates the file and fixes the video
 * rate, PrepareVideoStream builds the raw and compressing video streams from the first frame,
 * WriteWaveAudio and WriteVideoFrame append data, and FinishWriter, ReleaseWriter or DiscardWriter
 * end the file. Every step shares the writer's Failed flag, which Fail sets, and later work is
 * refused with AVIERR_ERROR. NextFrame and NextSample hold the next position in each stream. The
 * AVIFileInit in OpenWriter is matched by AVIFileExit, either on the open failure or in
 * FreeWriter.
 */
#include "avi/avi_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "avi/wave_file.h"
#include "platform/avifile/bitmap_format.h"
#include "platform/graphics/bitmap.h"
#include "platform/system/files.h"

namespace {

// The frame as a device-independent bitmap, or false when it does not describe one.
bool DescribeFrame(const TBitmap* frame, TDIBSection& section) {
    if (frame == nullptr) return false;
    section = frame->Handle();
    // A frame with no pixel bits or a zero image size is refused, so every size later passed to a
    // stream is non-zero.
    return section.Bits != nullptr && section.dsBmih.biSizeImage != 0;
}

std::vector<uint8_t> StreamFormat(const TDIBSection& section) {
    TBitmapFormat format;
    format.Header = section.dsBmih;
    // biClrUsed is zeroed when there is no table, so the header never promises absent entries;
    // each entry is 4 bytes, e.g. 256 colours copy 1024 bytes.
    const uint32_t colours = section.ColorTable != nullptr ? section.dsBmih.biClrUsed : 0;
    format.Header.biClrUsed = colours;
    const auto* table = reinterpret_cast<const uint8_t*>(section.ColorTable);
    if (colours != 0) format.ColourTable.assign(table, table + 4 * colours);
    return format.Serialize();
}

// A header field from an extended-precision value: truncated, and kept within 32 bits
// (nothing outside them converts to an integer).
uint32_t HeaderValue(long double value) {
    // This catches both negatives and NaN, giving 0; values at or above 2^32 saturate. For
    // example, 100000 x 29.97 gives 2997000, and 1e10 gives 0xFFFFFFFF.
    if (!(value >= 0)) return 0;
    return value < 4294967296.0L ? static_cast<uint32_t>(value) : 0xFFFFFFFF;
}

HRESULT Fail(AVI_WRITER_CLASS* writer, HRESULT result) {
    writer->Failed = true;
    return result;
}

HRESULT MakeVideoStream(AVI_WRITER_CLASS* writer, const TDIBSection& section) {
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = writer->VideoScale;
    info.dwRate = writer->VideoRate;
    // The suggested buffer is one uncompressed frame.
    info.dwSuggestedBufferSize = section.dsBmih.biSizeImage;
    info.rcFrame = {0, 0, section.dsBmih.biWidth, section.dsBmih.biHeight};
    const HRESULT result = AVIFileCreateStream(writer->AviFile, &writer->VideoStream, &info);
    return result == AVIERR_OK ? result : Fail(writer, result);
}

} // namespace

AVI_WRITER_CLASS* OpenWriter(const char* FileName, double TimeScale, double RateFactor) {
    AVIFileInit();
    PAVIFILE file = nullptr;
    if (AVIFileOpen(&file, FileName, OF_WRITE | OF_CREATE, nullptr) != AVIERR_OK) {
        AVIFileExit();
        return nullptr;
    }
    auto* writer = new AVI_WRITER_CLASS;
    writer->AviFile = file;
    // The product is formed in long double, so it is not rounded to double before truncation.
    writer->VideoScale = HeaderValue(static_cast<long double>(TimeScale));
    writer->VideoRate =
        HeaderValue(static_cast<long double>(TimeScale) * static_cast<long double>(RateFactor));
    return writer;
}

bool RateFitsAviHeader(double TimeScale, double RateFactor) {
    // This applies the same truncation HeaderValue uses. For example, a scale of 100000 and a
    // factor of 0.001 give a rate of 100, and 1e6 x 100000 / 100 = 1e9 microseconds, which fits.
    const long double scale = std::trunc(static_cast<long double>(TimeScale));
    const long double rate =
        std::trunc(static_cast<long double>(TimeScale) * static_cast<long double>(RateFactor));
    const auto fits = [](long double value) { return value >= 1 && value <= 0xFFFFFFFF; };
    return fits(scale) && fits(rate) && fits(std::trunc(1000000 * scale / rate));
}

HRESULT PrepareVideoStream(AVI_WRITER_CLASS* Writer, const TBitmap* Frame,
                           const AVICOMPRESSOPTIONS* Options, bool ShowCodecWindow, void* Parent) {
    // The handle and frame are checked before Failed, so a bad argument never marks the writer.
    if (Writer == nullptr) return AVIERR_BADHANDLE;
    TDIBSection section;
    if (!DescribeFrame(Frame, section)) return AVIERR_BADPARAM;
    if (Writer->Failed) return AVIERR_ERROR;
    // A second preparation is refused without changing the writer.
    if (Writer->CompressedStream != nullptr) return AVIERR_COMPRESSOR;
    // The raw video stream is created only when absent.
    if (Writer->VideoStream == nullptr)
        if (const HRESULT result = MakeVideoStream(Writer, section); result != AVIERR_OK)
            return result;

    // The dialog edits a local copy, never the caller's options.
    AVICOMPRESSOPTIONS options = Options != nullptr ? *Options : AVICOMPRESSOPTIONS{};
    AVICOMPRESSOPTIONS* optionList[1] = {&options};
    if (ShowCodecWindow && !AVISaveOptions(Parent, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, 1,
                                           &Writer->VideoStream, optionList)) {
        // The options are freed on both paths: after an abort here, and after the compressed
        // stream is made.
        AVISaveOptionsFree(1, optionList);
        return Fail(Writer, AVIERR_USERABORT);
    }
    const HRESULT made =
        AVIMakeCompressedStream(&Writer->CompressedStream, Writer->VideoStream, &options, nullptr);
    AVISaveOptionsFree(1, optionList);
    if (made != AVIERR_OK) return Fail(Writer, made);

    // The compressed stream is given the uncompressed frame's header and colour table as its input
    // format.
    const std::vector<uint8_t> format = StreamFormat(section);
    const HRESULT set = AVIStreamSetFormat(Writer->CompressedStream, 0, format.data(),
                                           static_cast<int32_t>(format.size()));
    return set == AVIERR_OK ? set : Fail(Writer, set);
}

HRESULT WriteWaveAudio(AVI_WRITER_CLASS* Writer, const char* FileName) {
    if (Writer == nullptr) return AVIERR_BADHANDLE;
    if (FileName == nullptr) return AVIERR_BADPARAM;
    if (Writer->Failed) return AVIERR_ERROR;
    // Sound that cannot be read leaves the file being written untouched, so the run may go
    // on without it.
    if (!FileExists(FileName)) return AVIERR_FILEOPEN;
    // Only EStreamError maps to AVIERR_FILEOPEN, leaving Failed unset; any other exception leaves
    // this function.
    TPcmWave wave;
    try {
        wave = ReadPcmWave(FileName);
    } catch (const EStreamError&) {
        return AVIERR_FILEOPEN;
    }
    Writer->AudioFormat = wave.Format;
    const WAVEFORMATEX& f = Writer->AudioFormat;
    AVISTREAMINFO info;
    info.fccType = streamtypeAUDIO;
    // One stream unit is one sample frame. For 16-bit stereo at 44100 Hz, the block is 4, the rate
    // is 176400, and rate over scale gives 44100.
    info.dwScale = f.nBlockAlign;
    info.dwRate = static_cast<uint32_t>(f.nBlockAlign) * f.nSamplesPerSec;
    info.dwQuality = 0xFFFFFFFF;
    info.dwSampleSize = f.nBlockAlign;
    if (const HRESULT made = AVIFileCreateStream(Writer->AviFile, &Writer->AudioStream, &info);
        made != AVIERR_OK)
        return Fail(Writer, made);
    // This is an 18-byte little-endian WAVEFORMATEX with cbSize 0.
    std::vector<uint8_t> format;
    PutLE16(format, f.wFormatTag);
    PutLE16(format, f.nChannels);
    PutLE32(format, f.nSamplesPerSec);
    PutLE32(format, f.nAvgBytesPerSec);
    PutLE16(format, f.nBlockAlign);
    PutLE16(format, f.wBitsPerSample);
    PutLE16(format, 0);
    if (const HRESULT set =
            AVIStreamSetFormat(Writer->AudioStream, 0, format.data(), WaveFormatExSize);
        set != AVIERR_OK)
        return Fail(Writer, set);

    const uint32_t length = static_cast<uint32_t>(wave.Samples.size());
    // Bytes become sample frames. For example, 176400 bytes of 16-bit stereo give 1411200 / 16 =
    // 88200, then / 2 = 44100.
    const uint32_t samples = ((length * 8) / f.wBitsPerSample) / f.nChannels;
    const HRESULT written =
        AVIStreamWrite(Writer->AudioStream, static_cast<int32_t>(Writer->NextSample),
                       static_cast<int32_t>(samples), wave.Samples.data(),
                       static_cast<int32_t>(length), 0, nullptr, nullptr);
    if (written != AVIERR_OK) return Fail(Writer, written);
    // A further call appends after this sound.
    Writer->NextSample += samples;
    return AVIERR_OK;
}

HRESULT WriteVideoFrame(AVI_WRITER_CLASS* Writer, const TBitmap* Frame) {
    if (Writer == nullptr) return AVIERR_BADHANDLE;
    TDIBSection section;
    if (!DescribeFrame(Frame, section)) return AVIERR_BADPARAM;
    if (Writer->Failed) return AVIERR_ERROR;
    // Writing before PrepareVideoStream marks the writer failed.
    if (Writer->CompressedStream == nullptr) return Fail(Writer, AVIERR_ERROR);
    const HRESULT written = AVIStreamWrite(
        Writer->CompressedStream, static_cast<int32_t>(Writer->NextFrame), 1, section.Bits,
        static_cast<int32_t>(section.dsBmih.biSizeImage), AVIIF_KEYFRAME, nullptr, nullptr);
    if (written != AVIERR_OK) return Fail(Writer, written);
    ++Writer->NextFrame;
    return AVIERR_OK;
}

HRESULT FinishWriter(AVI_WRITER_CLASS* Writer) {
    if (Writer == nullptr) return AVIERR_BADHANDLE;
    // Releasing the compressing stream writes out the frames it still holds.
    AVIStreamRelease(Writer->CompressedStream);
    Writer->CompressedStream = nullptr;
    const HRESULT finished = AVIFileFinish(Writer->AviFile);
    // The counters are reset from the stream lengths, so they count what the file holds rather
    // than what was passed in.
    if (Writer->VideoStream != nullptr)
        Writer->NextFrame =
            static_cast<uint32_t>(std::max(0, AVIStreamLength(Writer->VideoStream)));
    if (Writer->AudioStream != nullptr)
        Writer->NextSample =
            static_cast<uint32_t>(std::max(0, AVIStreamLength(Writer->AudioStream)));
    return finished;
}

namespace {

void FreeWriter(AVI_WRITER_CLASS* writer) {
    AVIFileRelease(writer->AviFile);
    writer->AviFile = nullptr;
    // This matches the AVIFileInit in OpenWriter.
    AVIFileExit();
    delete writer;
}

void ReleaseStreams(AVI_WRITER_CLASS* writer) {
    for (PAVISTREAM* stream :
         {&writer->AudioStream, &writer->CompressedStream, &writer->VideoStream}) {
        AVIStreamRelease(*stream);
        *stream = nullptr;
    }
}

} // namespace

HRESULT ReleaseWriter(AVI_WRITER_CLASS* Writer) {
    if (Writer == nullptr) return AVIERR_BADHANDLE;
    ReleaseStreams(Writer);
    // The streams are released first, and the completion result is kept until the writer is freed.
    const HRESULT completed = AVIFileComplete(Writer->AviFile);
    FreeWriter(Writer);
    return completed;
}

void DiscardWriter(AVI_WRITER_CLASS* Writer) {
    if (Writer == nullptr) return;
    // The compressor's last frames are not wanted: the file is dropped before they come.
    AVIFileDiscard(Writer->AviFile);
    ReleaseStreams(Writer);
    FreeWriter(Writer);
}
