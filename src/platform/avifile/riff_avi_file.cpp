/*
 * Writes an AVI file chunk by chunk, and goes on in further RIFF lists with OpenDML indexes when
 * one list would pass its size limit. Streams and formats come first. The first chunk fixes the
 * header area (FixLayout), and after that chunks are appended at end_ and recorded in segment_,
 * until CloseSegment writes the list's indexes and OpenSegment starts the next list. Finish closes
 * the last list, trimming trailing chunks when the file system has no room for the indexes, then
 * rewrites the header area and cuts the file at end_; Complete then commits the file to its path.
 */
#include "platform/avifile/riff_avi_file.h"

#include <algorithm>
#include <cstdint>

#include "platform/avifile/bitmap_format.h"
#include "platform/avifile/riff_chunks.h"

namespace {

// The header area (headers, then JUNK up to the "movi" list) takes at least this much, and
// grows in these steps when the headers need more.
constexpr uint64_t SmallestHeaderArea = 8192;
constexpr uint64_t HeaderAreaStep = 4096;
// Headers larger than this are refused (formats, streams).
constexpr uint64_t LargestHeaderArea = 1 << 20;
constexpr uint32_t MostStreams = 8;

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t ExtendedHeaderBytes = 248; // "dmlh": the total frames, then reserved
constexpr uint64_t SegmentHeaderBytes = 24;   // "RIFF" size "AVIX" "LIST" size "movi"

// The headers and super indexes hold 32-bit counts, so larger values are written as UINT32_MAX
// instead of wrapping around.
uint32_t Clamp32(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

} // namespace

std::unique_ptr<TRiffAviFile> TRiffAviFile::Create(const std::string& Path) {
    std::unique_ptr<TAviOutputFile> output = TAviOutputFile::Create(Path);
    if (!output) return nullptr;
    return std::unique_ptr<TRiffAviFile>(new TRiffAviFile(std::move(output)));
}

TRiffAviFile::~TRiffAviFile() = default;

void TRiffAviFile::SetRiffSizeLimit(uint64_t Bytes) {
    // A limit of 0 becomes 1; since a list is split only once it holds a chunk, such a limit puts
    // one chunk in each list.
    riffLimit_ = std::clamp<uint64_t>(Bytes, 1, LargestRiffSizeLimit);
}

int TRiffAviFile::AddStream(const AVISTREAMINFO& Info) {
    // No stream is added after Finish. A stream that would push the headers, counted at their
    // largest, past the header area is taken back.
    if (streams_.size() >= MostStreams || finished_) return -1;
    streams_.push_back(Stream{Info, {}, 0, 0, 0, 0, {}});
    if (!HeadersFit()) {
        streams_.pop_back();
        return -1;
    }
    segment_.chunksOf.resize(streams_.size(), 0);
    return static_cast<int>(streams_.size() - 1);
}

HRESULT TRiffAviFile::SetFormat(int StreamNumber, const std::vector<uint8_t>& Format) {
    Stream& stream = streams_[Index(StreamNumber)];
    if (Format.empty() || Format.size() > LargestHeaderArea || finished_) return AVIERR_BADFORMAT;
    // The old format is kept so that a format too large for the headers leaves the stream as it
    // was.
    std::vector<uint8_t> previous = std::move(stream.format);
    stream.format = Format;
    if (!HeadersFit()) {
        stream.format = std::move(previous);
        return AVIERR_BADFORMAT;
    }
    // Headers on disk from the start: a file that is never completed still plays up to
    // where it ends. Without room for them there is no file to complete.
    if (!failed_ && StreamsHaveFormats() &&
        output_->WriteAt(0, HeaderArea()) != TWriteResult::Written)
        return Fail();
    return AVIERR_OK;
}

bool TRiffAviFile::StreamsHaveFormats() const {
    if (streams_.empty()) return false;
    for (const Stream& s : streams_)
        if (s.format.empty()) return false;
    return true;
}

bool TRiffAviFile::HeadersFit() const {
    // Headers(true) counts every super index as full and includes the "odml" list, so later splits
    // cannot outgrow the area; the 8 bytes are the JUNK chunk's header. The ceiling is
    // LargestHeaderArea until the first chunk fixes the area.
    const uint64_t limit = headerArea_ != 0 ? headerArea_ : LargestHeaderArea;
    return Headers(true).size() + 8 <= limit;
}

uint64_t TRiffAviFile::HeaderAreaSize() const {
    if (headerArea_ != 0) return headerArea_;
    const uint64_t needed = Headers(true).size() + 8;
    // For example, headers that need 9000 bytes get (9000 + 4095) / 4096 * 4096 = 12288 bytes, and
    // headers that need 3000 bytes get the smallest area, 8192.
    return std::max(SmallestHeaderArea,
                    (needed + HeaderAreaStep - 1) / HeaderAreaStep * HeaderAreaStep);
}

void TRiffAviFile::FixLayout() {
    headerArea_ = HeaderAreaSize();
    // The 12 bytes of "LIST", its size and "movi" follow the area, so the first chunk starts at
    // headerArea_ + 12.
    end_ = headerArea_ + 12;
}

uint64_t TRiffAviFile::IndexBytes(bool WithStandardIndexes, size_t OneMoreOf) const {
    uint64_t bytes = 0;
    // Each stream with chunks in the list gets a standard index, and only the first list carries
    // idx1: 8 bytes of header plus one entry for each chunk. OneMoreOf = SIZE_MAX adds no chunk.
    for (size_t s = 0; WithStandardIndexes && s < streams_.size(); ++s) {
        const uint64_t count = segment_.chunksOf[s] + (s == OneMoreOf ? 1 : 0);
        if (count != 0) bytes += StandardIndexHeaderBytes + StandardIndexEntryBytes * count;
    }
    if (First()) {
        const uint64_t count = segment_.chunks.size() + (OneMoreOf < streams_.size() ? 1 : 0);
        bytes += 8 + OldIndexEntryBytes * count;
    }
    return bytes;
}

HRESULT TRiffAviFile::WriteChunk(int StreamNumber, bool Compressed, const uint8_t* Data,
                                 uint32_t Size, uint32_t Samples, uint32_t Flags) {
    if (failed_ || finished_) return AVIERR_FILEWRITE;
    if (full_) return AVIERR_BADSIZE;
    if (Size > LargestRiffSizeLimit - 64) return AVIERR_BADPARAM;
    if (headerArea_ == 0) FixLayout();
    const size_t s = Index(StreamNumber);
    Stream& stream = streams_[s];
    const bool video = stream.info.fccType == streamtypeVIDEO;
    const FOURCC id = StreamChunkId(StreamNumber, video ? (Compressed ? "dc" : "db") : "wb");
    // Chunks are padded to an even length: a 1001-byte chunk takes 8 + 1001 + 1 = 1010 bytes.
    const uint64_t chunkBytes = 8 + uint64_t{Size} + (Size % 2);

    // A stream's super index has room for the RIFF lists it has chunks in.
    const auto superIndexRoom = [&](uint64_t lists) {
        return stream.superIndex.size() + lists <= SuperIndexCapacity;
    };
    // The size the current RIFF list would reach with this chunk and the indexes that close it.
    // For the first list segment_.start is 0, so the header area counts too.
    const uint64_t listBytes = end_ - segment_.start + chunkBytes + IndexBytes(true, s);
    if (!segment_.chunks.empty() && listBytes > riffLimit_) {
        // Stream s needs one super index entry for the new list, plus one for this list when it
        // has chunks here. Other streams with chunks in this list had their entry checked by the
        // branch below when their first chunk in the list came.
        if (!superIndexRoom((segment_.chunksOf[s] != 0 ? 1 : 0) + 1)) return Refuse();
        TWriteResult moved = CloseSegment(true);
        if (moved == TWriteResult::Written) moved = OpenSegment();
        // A list left open, or closed without one after it, is ended when the file is.
        if (moved == TWriteResult::Refused) return Refuse();
        if (moved == TWriteResult::Failed) return Fail();
    } else if (segment_.chunksOf[s] == 0 && !superIndexRoom(1)) {
        return Refuse();
    }

    uint8_t head[8];
    for (int b = 0; b < 4; ++b) {
        head[b] = static_cast<uint8_t>(id >> (8 * b));
        head[4 + b] = static_cast<uint8_t>(Size >> (8 * b));
    }
    const uint8_t pad = 0;
    switch (output_->WriteAt(end_, {{head, 8}, {Data, Size}, {&pad, Size % 2}})) {
    case TWriteResult::Written:
        break;
    case TWriteResult::Refused:
        return Refuse(); // what it wrote lies past the end, and is cut off
    case TWriteResult::Failed:
        return Fail();
    }
    // Every piece of sound can be started from, so its chunks are key frames too.
    const bool key = !video || (Flags & AVIIF_KEYFRAME) != 0;
    segment_.chunks.push_back(Chunk{s, Samples, TIndexedChunk{id, key, end_, Size}});
    ++segment_.chunksOf[s];
    end_ += chunkBytes;
    if (stream.chunkId == 0) stream.chunkId = id;
    stream.length += Samples;
    if (First()) stream.lengthInFirst += Samples;
    stream.largestChunk = std::max(stream.largestChunk, Size);
    return AVIERR_OK;
}

HRESULT TRiffAviFile::Refuse() {
    // full_ stays set from here on: every later WriteChunk returns AVIERR_BADSIZE, while the
    // chunks already written can still be completed.
    full_ = true;
    return AVIERR_BADSIZE;
}

HRESULT TRiffAviFile::Fail() {
    failed_ = true;
    return AVIERR_FILEWRITE;
}

TAviOutputFile::TWriteResult TRiffAviFile::CloseSegment(bool WithStandardIndexes) {
    const uint64_t chunksEnd = end_;
    // end_ and each super index's length are saved, so a write that does not succeed leaves the
    // bookkeeping as it was; bytes already written past end_ are cut off later by Resize in
    // Finish.
    std::vector<size_t> entries;
    for (const Stream& stream : streams_)
        entries.push_back(stream.superIndex.size());
    const auto undo = [&](TWriteResult result) {
        end_ = chunksEnd;
        for (size_t s = 0; s < streams_.size(); ++s)
            streams_[s].superIndex.resize(entries[s]);
        return result;
    };

    for (size_t s = 0; WithStandardIndexes && s < streams_.size(); ++s) {
        if (segment_.chunksOf[s] == 0) continue;
        std::vector<TIndexedChunk> places;
        places.reserve(segment_.chunksOf[s]);
        uint64_t duration = 0;
        for (const Chunk& c : segment_.chunks)
            if (c.stream == s) {
                // The summed samples of the stream's chunks in this list become its super index
                // entry's duration.
                places.push_back(c.place);
                duration += c.samples;
            }
        const std::vector<uint8_t> index = StandardIndexChunk(
            StreamIndexId(static_cast<int>(s)), streams_[s].chunkId, segment_.start, places);
        if (const TWriteResult written = output_->WriteAt(end_, index);
            written != TWriteResult::Written)
            return undo(written);
        streams_[s].superIndex.push_back(
            TSuperIndexEntry{end_, static_cast<uint32_t>(index.size()), Clamp32(duration)});
        end_ += index.size();
    }
    const uint64_t moviEnd = end_;
    if (First()) {
        std::vector<TIndexedChunk> places;
        places.reserve(segment_.chunks.size());
        for (const Chunk& c : segment_.chunks)
            places.push_back(c.place);
        // idx1 follows "movi" in the first list, and its offsets count from the "movi" code, 8
        // bytes into the LIST at headerArea_. The first list's sizes are written later by
        // HeaderArea, from firstRiffEnd_ and firstMoviEnd_.
        const std::vector<uint8_t> index = OldIndexChunk(places, headerArea_ + 8);
        if (const TWriteResult written = output_->WriteAt(end_, index);
            written != TWriteResult::Written)
            return undo(written);
        end_ += index.size();
        firstMoviEnd_ = moviEnd;
        firstRiffEnd_ = end_;
    } else {
        std::vector<uint8_t> riffSize, moviSize;
        // A later list begins with "RIFF" and its size at start + 4, then "LIST" at start + 12
        // with its size at start + 16; each size counts the bytes after its own size field.
        PutLE32(riffSize, static_cast<uint32_t>(end_ - segment_.start - 8));
        PutLE32(moviSize, static_cast<uint32_t>(moviEnd - (segment_.start + 12) - 8));
        for (const auto& [offset, bytes] :
             {std::pair{segment_.start + 4, &riffSize}, std::pair{segment_.start + 16, &moviSize}})
            if (const TWriteResult written = output_->WriteAt(offset, *bytes);
                written != TWriteResult::Written)
                return undo(written);
    }
    segment_.closed = true;
    return TWriteResult::Written;
}

TAviOutputFile::TWriteResult TRiffAviFile::OpenSegment() {
    std::vector<uint8_t> head;
    PutFourCC(head, "RIFF");
    PutLE32(head, 0); // written when the list is closed
    PutFourCC(head, "AVIX");
    PutFourCC(head, "LIST");
    PutLE32(head, 0);
    PutFourCC(head, "movi");
    // The sizes stay zero until CloseSegment writes them. segment_ changes only after the header
    // is written, so after a failed write the closed list stays current and Finish leaves it as it
    // is.
    if (const TWriteResult written = output_->WriteAt(end_, head); written != TWriteResult::Written)
        return written;
    segment_ = Segment{end_, {}, std::vector<uint32_t>(streams_.size(), 0), false};
    end_ += SegmentHeaderBytes;
    ++segments_;
    return TWriteResult::Written;
}

TAviOutputFile::TWriteResult TRiffAviFile::CloseLastSegment() {
    for (;;) {
        // A later list without chunks is removed whole: end_ goes back to its start, so Resize
        // cuts off its header, and the closed list before it ends the file.
        if (!First() && segment_.chunks.empty()) {
            // An "AVIX" list without chunks goes as a whole; the list before it is closed.
            end_ = segment_.start;
            segment_ = Segment{end_, {}, std::vector<uint32_t>(streams_.size(), 0), true};
            --segments_;
            return TWriteResult::Written;
        }
        const TWriteResult closed = CloseSegment(segments_ > 1);
        // Without room even for the first list's index of no chunks there is no file.
        if (closed != TWriteResult::Refused || segment_.chunks.empty()) return closed;
        // The file can hold what the file system took before it refused; the indexes go
        // over the last chunks, which are left out until the indexes fit.
        const uint64_t room = output_->RefusedAt();
        do {
            DropLastChunk();
        } while (!segment_.chunks.empty() && end_ + IndexBytes(segments_ > 1, SIZE_MAX) > room);
    }
}

// Undoes the last chunk's samples and count; end_ goes back to the chunk's header, so the next
// write or Resize overwrites it or cuts it off.
void TRiffAviFile::DropLastChunk() {
    const Chunk& last = segment_.chunks.back();
    Stream& stream = streams_[last.stream];
    stream.length -= last.samples;
    if (First()) stream.lengthInFirst -= last.samples;
    --segment_.chunksOf[last.stream];
    end_ = last.place.Offset;
    segment_.chunks.pop_back();
}

std::vector<uint8_t> TRiffAviFile::Headers(bool Reserve) const {
    bool extended = false; // the file goes on past its first RIFF list
    for (const Stream& s : streams_)
        extended = extended || !s.superIndex.empty();
    // With Reserve the headers take their largest size, with every super index full and the "odml"
    // list present; without it, they carry these only once a list has been split off.
    const bool openDml = Reserve || extended;
    uint32_t width = 0, height = 0, frames = 0, totalFrames = 0, microseconds = 0, buffer = 0;
    bool haveVideo = false;
    for (const Stream& s : streams_) {
        buffer = std::max({buffer, s.info.dwSuggestedBufferSize, s.largestChunk});
        if (s.info.fccType != streamtypeVIDEO || haveVideo) continue;
        haveVideo = true;
        width = static_cast<uint32_t>(s.info.rcFrame.right - s.info.rcFrame.left);
        height = static_cast<uint32_t>(s.info.rcFrame.bottom - s.info.rcFrame.top);
        totalFrames = Clamp32(s.length);
        // Readers of AVI 1.0 see the frames of the first RIFF list only.
        frames = extended ? Clamp32(s.lengthInFirst) : totalFrames;
        // avih begins with microseconds per frame, taken from the first video stream: dwScale 1
        // and dwRate 25 give 40000, and 1001 and 30000 give 33366.
        if (s.info.dwRate != 0) microseconds = Clamp32(1000000ULL * s.info.dwScale / s.info.dwRate);
    }
    std::vector<uint8_t> avih;
    for (uint32_t value :
         {microseconds, 0u, 0u, AVIF_HASINDEX, frames, 0u, static_cast<uint32_t>(streams_.size()),
          buffer, width, height, 0u, 0u, 0u, 0u})
        PutLE32(avih, value);

    std::vector<uint8_t> hdrl;
    PutChunk(hdrl, "avih", avih);
    for (const Stream& s : streams_) {
        const AVISTREAMINFO& i = s.info;
        std::vector<uint8_t> strh;
        PutLE32(strh, i.fccType);
        PutLE32(strh, i.fccHandler);
        PutLE32(strh, i.dwFlags);
        PutLE16(strh, i.wPriority);
        PutLE16(strh, i.wLanguage);
        for (uint32_t value :
             {i.dwInitialFrames, i.dwScale, i.dwRate, i.dwStart, Clamp32(s.length),
              std::max(i.dwSuggestedBufferSize, s.largestChunk), i.dwQuality, i.dwSampleSize})
            PutLE32(strh, value);
        for (int32_t value : {i.rcFrame.left, i.rcFrame.top, i.rcFrame.right, i.rcFrame.bottom})
            PutLE16(strh, static_cast<uint16_t>(value));
        std::vector<uint8_t> strl;
        PutChunk(strl, "strh", strh);
        PutChunk(strl, "strf", s.format);
        if (openDml) {
            std::vector<TSuperIndexEntry> entries = s.superIndex;
            if (Reserve) entries.resize(SuperIndexCapacity, TSuperIndexEntry{});
            PutChunk(strl, "indx", SuperIndexBody(s.chunkId, entries));
        }
        PutList(hdrl, "strl", strl);
    }
    if (openDml) {
        std::vector<uint8_t> dmlh;
        PutLE32(dmlh, totalFrames);
        dmlh.resize(ExtendedHeaderBytes, 0);
        std::vector<uint8_t> odml;
        PutChunk(odml, "dmlh", dmlh);
        PutList(hdrl, "odml", odml);
    }
    std::vector<uint8_t> out;
    PutFourCC(out, "RIFF");
    PutLE32(out, 0); // completed by Complete
    PutFourCC(out, "AVI ");
    PutList(out, "hdrl", hdrl);
    return out;
}

std::vector<uint8_t> TRiffAviFile::HeaderArea() const {
    const uint64_t area = HeaderAreaSize();
    // The first RIFF list ends where it was closed, or for now where the chunks end.
    const bool firstClosed = firstRiffEnd_ != 0;
    // Before the first chunk end_ is 0 and "movi" is empty: its list size is 4, which is the
    // "movi" code alone.
    const uint64_t chunksEnd = end_ != 0 ? end_ : area + 12;
    const uint64_t riffEnd = firstClosed ? firstRiffEnd_ : chunksEnd;
    const uint64_t moviEnd = firstClosed ? firstMoviEnd_ : chunksEnd;
    std::vector<uint8_t> head = Headers(false);
    const uint32_t riffSize = static_cast<uint32_t>(riffEnd - 8);
    for (int b = 0; b < 4; ++b)
        head[4 + b] = static_cast<uint8_t>(riffSize >> (8 * b));
    PutFourCC(head, "JUNK");
    // JUNK fills the rest of the area: with 3000 bytes of headers and an 8192-byte area, its size
    // is 8192 - 3004 - 4 = 5184, and 3000 + 8 + 5184 = 8192.
    PutLE32(head, static_cast<uint32_t>(area - head.size() - 4));
    head.resize(area, 0);
    PutFourCC(head, "LIST");
    PutLE32(head, static_cast<uint32_t>(moviEnd - (area + 8)));
    PutFourCC(head, "movi");
    return head;
}

HRESULT TRiffAviFile::Abandon() {
    // The temporary file is discarded and both results become AVIERR_FILEWRITE, so later calls to
    // Finish and Complete return that result.
    failed_ = true;
    output_->Discard();
    completed_ = true;
    return finish_ = completion_ = AVIERR_FILEWRITE;
}

HRESULT TRiffAviFile::Finish() {
    if (finished_) return finish_;
    finished_ = true;
    if (failed_) return Abandon();
    if (!StreamsHaveFormats()) {
        // Discard marks the file finished and completed with AVIERR_OK, so Complete returns
        // without committing.
        Discard(); // nothing playable was made: no file
        return finish_;
    }
    if (headerArea_ == 0) FixLayout();
    // The header area is written last because the closing changed the sizes and lengths it
    // carries; Resize cuts off any bytes past end_, such as refused or dropped chunks.
    if ((!segment_.closed && CloseLastSegment() != TWriteResult::Written) ||
        output_->WriteAt(0, HeaderArea()) != TWriteResult::Written || !output_->Resize(end_))
        return Abandon();
    return finish_ = AVIERR_OK;
}

HRESULT TRiffAviFile::Complete() {
    if (completed_) return completion_;
    // Finish's result needs no check here: each way it fails or makes no file sets completed_.
    Finish();
    if (completed_) return completion_; // abandoned, or no file to make
    completed_ = true;
    if (!output_->Commit()) return completion_ = Fail();
    return completion_ = AVIERR_OK;
}

void TRiffAviFile::Discard() {
    if (completed_) return;
    output_->Discard();
    finished_ = completed_ = true;
    finish_ = completion_ = AVIERR_OK;
}
