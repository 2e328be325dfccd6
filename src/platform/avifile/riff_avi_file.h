#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/avifile/avi_types.h"

class TReplacementFile;

// An AVI 1.0 file being written: the header area is reserved at the start, chunks are
// appended to the "movi" list as they come, and Complete writes the headers and the
// index. The file is written beside Path under a temporary name and takes Path's place
// only when Complete finishes it, so Path never holds a half-written file. Once every
// stream has its format the header area is written at once, and again when a format
// changes, so that even the temporary file of a run that was killed can be played. A file
// whose streams did not all receive a format is not made at all.
class TRiffAviFile {
  public:
    // Creates the temporary file beside Path; nullptr when that fails, or when a folder
    // stands at Path.
    static std::unique_ptr<TRiffAviFile> Create(const std::string& Path);
    ~TRiffAviFile();
    TRiffAviFile(const TRiffAviFile&) = delete;
    TRiffAviFile& operator=(const TRiffAviFile&) = delete;

    // Adds a stream; returns its number, or -1 when no more streams fit the header.
    int AddStream(const AVISTREAMINFO& Info);
    HRESULT SetFormat(int Stream, const std::vector<uint8_t>& Format);
    // The code of the compressor whose chunks the stream holds, for its header.
    void SetHandler(int Stream, FOURCC Code) {
        streams_[static_cast<size_t>(Stream)].info.fccHandler = Code;
    }
    bool HasFormat(int Stream) const {
        return !streams_[static_cast<size_t>(Stream)].format.empty();
    }
    // Appends one chunk of Stream ("NNdb", "NNdc" or "NNwb" after its kind) covering
    // Samples samples. A chunk that would take the file past SizeLimit is refused with
    // AVIERR_BADSIZE, and the file stays complete without it; a chunk the disk does not
    // take gives AVIERR_FILEWRITE, and the file cannot be completed any more.
    HRESULT WriteChunk(int Stream, bool Compressed, const uint8_t* Data, uint32_t Size,
                       uint32_t Samples, uint32_t Flags);
    // Writes headers and index, closes the file and puts it in Path's place; later calls
    // return the first call's result. AVIERR_FILEWRITE when the file could not be written
    // whole (nothing is left then); AVIERR_OK also when no file was made because a stream
    // lacks its format.
    HRESULT Complete();

    // The largest size the finished file may have; below 2 GiB for AVI 1.0.
    void SetSizeLimit(uint64_t Bytes) { sizeLimit_ = Bytes; }

  private:
    struct Stream {
        AVISTREAMINFO info;
        std::vector<uint8_t> format;
        uint32_t length = 0;
        uint32_t largestChunk = 0;
    };
    struct IndexEntry {
        uint32_t id, flags, offset, size;
    };

    explicit TRiffAviFile(std::unique_ptr<TReplacementFile> file);
    bool StreamsHaveFormats() const;
    std::vector<uint8_t> Headers() const;
    // The first HeaderArea bytes for a file that ends at FileEnd: headers, padding and the
    // start of the "movi" list.
    std::vector<uint8_t> HeaderBytes(uint64_t FileEnd) const;
    bool WriteAt(uint64_t Offset, const uint8_t* Data, size_t Size);
    bool WriteAt(uint64_t Offset, const std::vector<uint8_t>& Bytes) {
        return WriteAt(Offset, Bytes.data(), Bytes.size());
    }

    std::unique_ptr<TReplacementFile> file_;
    int fd_;
    std::vector<Stream> streams_;
    std::vector<IndexEntry> index_;
    uint64_t end_; // where the next chunk goes
    uint64_t sizeLimit_ = 0x7FFFFFFF;
    bool failed_ = false;
    bool completed_ = false;
    HRESULT completion_ = AVIERR_OK;
};
