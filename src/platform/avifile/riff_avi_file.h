#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/avifile/avi_indexes.h"
#include "platform/avifile/avi_output_file.h"
#include "platform/avifile/avi_types.h"

// An AVI file being written. The header area is reserved at the start and written as soon
// as every stream has its format (so that even the temporary file of a run that was killed
// plays up to where it ends), chunks are appended to the "movi" list as they come, and
// Finish writes the headers and the indexes. A file that would pass the RIFF size limit
// goes on in "AVIX" RIFF lists (OpenDML, AVI 2.0): each list's "movi" ends with a standard
// index ("ixNN") a stream, the stream headers carry a super index ("indx") of them and an
// "odml" list the total frame count, and the first list keeps its idx1 for readers of AVI
// 1.0. The file is written under a temporary name and takes its path's place only when
// complete; one whose streams did not all receive a format is not made at all. Where the
// file system runs out of room the file ends with the chunks it took, complete.
class TRiffAviFile {
  public:
    static constexpr uint64_t DefaultRiffSizeLimit = uint64_t{1} << 30;
    static constexpr uint64_t LargestRiffSizeLimit = 0x7FFFFFFF;
    // Standard indexes a stream's super index can point at: RIFF lists a stream can span.
    static constexpr uint32_t SuperIndexCapacity = 256;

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
    void SetHandler(int Stream, FOURCC Code) { streams_[Index(Stream)].info.fccHandler = Code; }
    const AVISTREAMINFO& Info(int Stream) const { return streams_[Index(Stream)].info; }
    bool HasFormat(int Stream) const { return !streams_[Index(Stream)].format.empty(); }
    // Appends one chunk of Stream ("NNdb", "NNdc" or "NNwb" after its kind) covering
    // Samples samples; Flags says whether it is a key frame. A chunk the file system has no
    // room for (a full disk, a file size limit), or one past what the super indexes can
    // point at, is refused with AVIERR_BADSIZE, and so is every chunk after it: the file
    // stays completable with the chunks before. A write that fails otherwise gives
    // AVIERR_FILEWRITE, and the file cannot be completed any more.
    HRESULT WriteChunk(int Stream, bool Compressed, const uint8_t* Data, uint32_t Size,
                       uint32_t Samples, uint32_t Flags);
    // Samples of Stream the file holds.
    uint64_t Length(int Stream) const { return streams_[Index(Stream)].length; }
    // Writes the headers and the indexes and cuts the file at its end, without putting it
    // in its path's place yet. Where the file system has no room for the indexes, the last
    // chunks are left out until they fit (Length then counts without them). AVIERR_FILEWRITE
    // when the file cannot be completed even without chunks, or a write failed otherwise
    // (nothing is left then); AVIERR_OK also when no file is made because a stream lacks
    // its format. The file takes no more chunks afterwards; later calls return the first
    // call's result.
    HRESULT Finish();
    // Finishes the file and puts it in its path's place; later calls return the first
    // call's result. AVIERR_FILEWRITE when that fails (nothing is left then).
    HRESULT Complete();
    // Ends the file without making it: nothing is left at its path.
    void Discard();
    // Data meant for the file was lost on its way (a compressor failed): the file cannot be
    // completed, and Finish returns AVIERR_FILEWRITE.
    void MarkFailed() { failed_ = true; }

    // The largest size of one RIFF list (the first, or one of the "AVIX" lists after it),
    // at most LargestRiffSizeLimit. A list holds at least one chunk whatever its size.
    void SetRiffSizeLimit(uint64_t Bytes);

  private:
    struct Stream {
        AVISTREAMINFO info;
        std::vector<uint8_t> format;
        FOURCC chunkId = 0;
        uint64_t length = 0;        // samples in all chunks
        uint64_t lengthInFirst = 0; // samples in the chunks of the first RIFF list
        uint32_t largestChunk = 0;
        std::vector<TSuperIndexEntry> superIndex;
    };
    struct Chunk {
        size_t stream;
        uint32_t samples;
        TIndexedChunk place;
    };
    // The RIFF list being written.
    struct Segment {
        uint64_t start = 0; // of its "RIFF"
        std::vector<Chunk> chunks;
        std::vector<uint32_t> chunksOf; // chunks a stream
        bool closed = false;
    };

    explicit TRiffAviFile(std::unique_ptr<TAviOutputFile> output) : output_(std::move(output)) {}
    size_t Index(int Stream) const { return static_cast<size_t>(Stream); }
    bool First() const { return segment_.start == 0; }
    // The header list; Reserve makes room for full super indexes and the "odml" list.
    std::vector<uint8_t> Headers(bool Reserve) const;
    bool HeadersFit() const;
    bool StreamsHaveFormats() const;
    // The header area's size: fixed by the first chunk, until then what the headers need.
    uint64_t HeaderAreaSize() const;
    // The whole header area as it stands: headers, padding and the start of "movi".
    std::vector<uint8_t> HeaderArea() const;
    void FixLayout();
    // The bytes of the indexes that close the current RIFF list (standard indexes too when
    // WithStandardIndexes), with one more chunk of stream OneMoreOf when there is one.
    uint64_t IndexBytes(bool WithStandardIndexes, size_t OneMoreOf) const;
    using TWriteResult = TAviOutputFile::TWriteResult;
    // Ends the current RIFF list with its indexes (standard ones when WithStandardIndexes)
    // and writes its sizes; nothing is changed unless it is written whole.
    TWriteResult CloseSegment(bool WithStandardIndexes);
    TWriteResult OpenSegment();
    // Closes the last RIFF list, its last chunks making room for its indexes where the
    // file system has none.
    TWriteResult CloseLastSegment();
    void DropLastChunk();
    // The file takes no more chunks: AVIERR_BADSIZE.
    HRESULT Refuse();
    // The file cannot be completed: AVIERR_FILEWRITE.
    HRESULT Fail();
    // Leaves nothing of the file: AVIERR_FILEWRITE.
    HRESULT Abandon();

    std::unique_ptr<TAviOutputFile> output_;
    std::vector<Stream> streams_;
    Segment segment_;
    int segments_ = 1;
    uint64_t headerArea_ = 0; // 0 until the first chunk fixes where "movi" starts
    uint64_t end_ = 0;        // where the next chunk goes
    uint64_t firstMoviEnd_ = 0, firstRiffEnd_ = 0;
    uint64_t riffLimit_ = DefaultRiffSizeLimit;
    bool full_ = false;      // chunks are refused from here on
    bool failed_ = false;    // the file cannot be completed
    bool finished_ = false;  // headers and indexes written: no more chunks
    bool completed_ = false; // in its path's place, or discarded
    HRESULT finish_ = AVIERR_OK;
    HRESULT completion_ = AVIERR_OK;
};
