/*
 * Reads WMF records with bounds checks. TWmfRecordWalker::Next cuts each record out of the data by
 * its own size, and TWmfRecord::U16 refuses any word beyond that cut.
 */
#include "platform/imaging/metafile/wmf_records.h"

#include "platform/classes/format.h"
#include "platform/classes/little_endian.h"

uint16_t TWmfRecord::U16(size_t Word) const {
    if (Word >= Words()) RefuseWmfRecord(*this, "is too short");
    return GetLE16(Params + 2 * Word);
}

void RefuseWmfRecord(const TWmfRecord& Record, const char* Problem) {
    throw EInvalidGraphic(Format("Invalid WMF picture: record %zu (function 0x%04X) %s",
                                 Record.Index + 1, static_cast<unsigned>(Record.Function),
                                 Problem));
}

bool TWmfRecordWalker::Next(TWmfRecord& Record) {
    if (ended_ || position_ == in_.Size()) return false;
    const uint32_t words = in_.U32(position_);
    const uint16_t function = in_.U16(position_ + 4);
    // Function, Index and Offset are filled before any check so that a refusal can name the
    // record.
    Record.Function = function;
    Record.Index = index_;
    Record.Offset = position_;
    if (words < 3) RefuseWmfRecord(Record, "has a size smaller than its head");
    // The size counts 16-bit words including the 6-byte head; it is widened so that sizes near
    // 2^32 cannot wrap.
    const uint64_t bytes = uint64_t{words} * 2;
    if (!in_.Has(position_, bytes)) RefuseWmfRecord(Record, "runs past the end of the file");
    Record.ParamBytes = static_cast<size_t>(bytes - 6);
    Record.Params = in_.Data() + position_ + 6;
    position_ += static_cast<size_t>(bytes);
    ++index_;
    if (function == META_EOF) ended_ = true;
    return true;
}
