/*
 * Builds test frames, writes them with sound through the AVIFile-style API, and reads files back
 * through ffmpeg and ffprobe. FrameSet holds one bitmap format and frames of its image size,
 * either patterned or smooth, and can give any frame as top-down blue-green-red rows for
 * comparison with a decoder. WriteAvi opens the file, creates the video stream, wraps it in a
 * compressed stream set by the options, sets the format, optionally adds a PCM sound stream whose
 * pieces are interleaved before frames, then releases the streams before the file and records each
 * call's result. The remaining helpers run ffmpeg or ffprobe on a path and turn their output into
 * strings or maps, and Psnr compares two decodings.
 */
#include "avi_test_writer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/command_output.h"
#include "support/temp_folder.h"

FrameSet::FrameSet(int width, int height, int bits, int count) {
    format.Header.biWidth = width;
    format.Header.biHeight = height;
    format.Header.biBitCount = static_cast<uint16_t>(bits);
    // 8-bit frames get a 256-entry colour table with four bytes an entry, the fourth being 0.
    if (bits == 8) {
        for (int i = 0; i < 256; ++i)
            format.ColourTable.insert(format.ColourTable.end(),
                                      {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
    }
    // RowBytes includes the padding of each row to 4 bytes, so the image size covers the padding
    // too.
    format.Header.biSizeImage = format.RowBytes() * static_cast<uint32_t>(height);
    for (int f = 0; f < count; ++f) {
        Bytes frame(format.Header.biSizeImage, 0);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<uint8_t>((i * 31 + f * 57) ^ (i >> 5));
        frames.push_back(frame);
    }
}

// Starts from the patterned set and overwrites every pixel, so only the row padding keeps the
// pattern.
FrameSet FrameSet::Smooth(int width, int height, int bits, int count) {
    FrameSet set(width, height, bits, count);
    if (bits == 8) {
        // A grey ramp, so that neighbouring indexes are neighbouring colours.
        for (size_t i = 0; i < 256; ++i)
            for (size_t c = 0; c < 3; ++c)
                set.format.ColourTable[i * 4 + c] = static_cast<uint8_t>(i);
    }
    // Bytes per pixel: 1 for a palette index, 3 or 4 otherwise.
    const int bytes = bits / 8;
    for (int f = 0; f < count; ++f)
        for (int y = 0; y < height; ++y) {
            uint8_t* row = set.frames[static_cast<size_t>(f)].data() +
                           static_cast<size_t>(y) * set.format.RowBytes();
            for (int x = 0; x < width; ++x) {
                const double u = static_cast<double>(x) / width,
                             v = static_cast<double>(y) / height;
                // wave stays between 0 and 1, so the channels below stay within 40 to 210, 30 to
                // 220 and 60 to 210 and fit a byte.
                const double wave = 0.5 + 0.5 * std::sin(6.0 * u + 4.0 * v + 0.15 * f);
                uint8_t* p = row + x * bytes;
                // For 8-bit frames this byte is an index into the grey ramp.
                p[0] = static_cast<uint8_t>(40 + 170 * u * wave);
                if (bytes == 1) continue;
                p[1] = static_cast<uint8_t>(30 + 190 * v);
                p[2] = static_cast<uint8_t>(60 + 150 * wave);
                if (bytes == 4) p[3] = 0;
            }
        }
    return set;
}

std::string FrameSet::TopDownBgr(size_t Index) const {
    const TBitmapFormat& f = format;
    std::string out;
    // Rows are stored bottom-up, so the last stored row is emitted first.
    for (int y = f.Header.biHeight - 1; y >= 0; --y) {
        const uint8_t* row = frames[Index].data() + static_cast<size_t>(y) * f.RowBytes();
        for (int x = 0; x < f.Header.biWidth; ++x) {
            // A palette index is replaced by the first three bytes of its table entry; other
            // pixels keep their first three bytes, dropping the fourth of a 32-bit pixel.
            if (f.Header.biBitCount == 8)
                out.append(reinterpret_cast<const char*>(&f.ColourTable[row[x] * 4]), 3);
            else
                out.append(reinterpret_cast<const char*>(row + x * (f.Header.biBitCount / 8)), 3);
        }
    }
    return out;
}

std::string FrameSet::AllTopDownBgr() const {
    std::string out;
    for (size_t i = 0; i < frames.size(); ++i)
        out += TopDownBgr(i);
    return out;
}

WrittenFile WriteAvi(const std::string& Path, const FrameSet& Set, const WriteSettings& Settings) {
    WrittenFile result;
    AVIFileInit();
    PAVIFILE file = nullptr;
    EXPECT_EQ(AVIFileOpen(&file, Path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    if (Settings.riffLimit != 0) AVIFileSetRiffSizeLimit(file, Settings.riffLimit);
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    // With the default 100000 and 2500000 the rate is 25 frames a second.
    info.dwScale = Settings.scale;
    info.dwRate = Settings.rate;
    info.dwSuggestedBufferSize = Set.format.Header.biSizeImage;
    info.rcFrame = {0, 0, Set.format.Header.biWidth, Set.format.Header.biHeight};
    PAVISTREAM video = nullptr, compressed = nullptr, sound = nullptr;
    EXPECT_EQ(AVIFileCreateStream(file, &video, &info), AVIERR_OK);
    // The format is set on the compressed stream; if making it fails, compressed stays null and no
    // frame is written.
    result.make = AVIMakeCompressedStream(&compressed, video, &Settings.options, nullptr);
    if (result.make == AVIERR_OK) {
        const Bytes format = Set.FormatBytes();
        result.format =
            AVIStreamSetFormat(compressed, 0, format.data(), static_cast<int32_t>(format.size()));
    }
    if (Settings.audio != nullptr) {
        AVISTREAMINFO a;
        // Sound samples are 4 bytes, 16-bit stereo, at 8000 a second.
        a.fccType = streamtypeAUDIO;
        a.dwScale = 4;
        a.dwRate = 4 * 8000;
        a.dwSampleSize = 4;
        EXPECT_EQ(AVIFileCreateStream(file, &sound, &a), AVIERR_OK);
        Bytes wave;
        // The 18-byte wave format: tag 1, 2 channels, 8000 Hz, 32000 bytes a second, 4-byte
        // blocks, 16 bits and 0 extra bytes.
        for (uint32_t v : {1u, 2u})
            PutLE16(wave, static_cast<uint16_t>(v)); // PCM, stereo
        PutLE32(wave, 8000);
        PutLE32(wave, 32000);
        PutLE16(wave, 4);
        PutLE16(wave, 16);
        PutLE16(wave, 0);
        EXPECT_EQ(AVIStreamSetFormat(sound, 0, wave.data(), 18), AVIERR_OK);
    }
    // Piece k of the sound goes before frame k * frames / pieces.
    const Bytes empty;
    const Bytes& audio = Settings.audio != nullptr ? *Settings.audio : empty;
    const size_t pieces = Settings.audio != nullptr ? static_cast<size_t>(Settings.audioPieces) : 0;
    size_t piece = 0;
    const auto writeSound = [&](size_t beforeFrame) {
        // Piece k goes before frame i once k times the frame count divided by the piece count
        // reaches at most i: 10 frames in 4 pieces start pieces before frames 0, 2, 5 and 7, and a
        // single piece goes before frame 0.
        while (piece < pieces && piece * Set.frames.size() / pieces <= beforeFrame) {
            // Bounds fall on whole 4-byte samples: 3200 bytes, or 800 samples, in 3 pieces give a
            // first piece of 266 samples, which is 1064 bytes.
            const size_t from = audio.size() / 4 * piece / pieces * 4;
            const size_t to = audio.size() / 4 * (piece + 1) / pieces * 4;
            result.allWrites.push_back(
                AVIStreamWrite(sound, 0, static_cast<int32_t>((to - from) / 4), audio.data() + from,
                               static_cast<int32_t>(to - from), 0, nullptr, nullptr));
            // A file the file system has no room for refuses the sound too.
            EXPECT_TRUE(result.allWrites.back() == AVIERR_OK ||
                        result.allWrites.back() == AVIERR_BADSIZE);
            ++piece;
        }
    };
    for (size_t i = 0; i < Set.frames.size() && compressed != nullptr; ++i) {
        writeSound(i);
        result.writes.push_back(AVIStreamWrite(
            compressed, static_cast<int32_t>(i), 1, Set.frames[i].data(),
            static_cast<int32_t>(Set.frames[i].size()), AVIIF_KEYFRAME, nullptr, nullptr));
        result.allWrites.push_back(result.writes.back());
    }
    // Writes any pieces still left, such as all of them when no frame was written.
    writeSound(SIZE_MAX);
    AVIStreamRelease(sound);
    AVIStreamRelease(compressed);
    AVIStreamRelease(video);
    AVIFileRelease(file);
    AVIFileExit();
    return result;
}

// The default settings with only the compressor chosen, and no sound.
WrittenFile WriteAvi(const std::string& Path, const FrameSet& Set, FOURCC Codec) {
    WriteSettings settings;
    settings.options.fccHandler = Codec;
    return WriteAvi(Path, Set, settings);
}

Bytes ReadBytes(const std::string& Path) {
    const std::string text = ReadFile(Path);
    return Bytes(text.begin(), text.end());
}

std::string DecodedFrames(const std::string& Path) {
    // Standard error is discarded, so a failed decode gives empty or partial output rather than a
    // message.
    return CommandOutput("ffmpeg -v error -i '" + Path +
                         "' -map 0:v -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
}

std::string DecodedSound(const std::string& Path) {
    return CommandOutput("ffmpeg -v error -i '" + Path +
                         "' -map 0:a -f s16le -acodec pcm_s16le - 2>/dev/null");
}

std::map<std::string, std::string> ProbeVideo(const std::string& Path) {
    const std::string text =
        CommandOutput("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                      "stream=codec_name,codec_tag_string,width,height,r_frame_rate,nb_read_frames "
                      "-of default=nw=1 '" +
                      Path + "' 2>/dev/null");
    std::map<std::string, std::string> entries;
    // Each line of the form key=value becomes an entry; lines without an equals sign are skipped.
    for (size_t line = 0; line < text.size();) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(line, end - line);
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            entries[entry.substr(0, equals)] = entry.substr(equals + 1);
        line = end + 1;
    }
    return entries;
}

std::string ProbeKeyFrames(const std::string& Path) {
    const std::string flags =
        CommandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=flags "
                      "-of default=nw=1:nk=1 '" +
                      Path + "' 2>/dev/null");
    std::string keys;
    for (size_t line = 0; line < flags.size();) {
        const size_t end = flags.find('\n', line);
        // One character per line: K when the packet's flags start with K, otherwise an underscore;
        // output ending in a newline adds no extra character.
        keys += flags[line] == 'K' ? 'K' : '_';
        if (end == std::string::npos) break;
        line = end + 1;
    }
    return keys;
}

double Psnr(const std::string& A, const std::string& B) {
    // Different sizes or empty input give 0.
    if (A.size() != B.size() || A.empty()) return 0;
    double error = 0;
    for (size_t i = 0; i < A.size(); ++i) {
        const double d = static_cast<uint8_t>(A[i]) - static_cast<uint8_t>(B[i]);
        error += d * d;
    }
    // Identical input gives 99; otherwise the result is 10 log10 of 255 squared over the mean
    // squared error, so every byte off by 1 gives about 48.1.
    return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (error / A.size()));
}
