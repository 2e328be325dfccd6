/*
 * Reads little-endian fields out of one EMF record and walks a whole EMF record by record. Every
 * field read goes through Need, so a read past the record's size raises EInvalidGraphic through
 * RefuseEmfRecord.
 */
#include "platform/imaging/metafile/emf_records.h"

#include <cstring>

#include "platform/classes/format.h"
#include "platform/classes/little_endian.h"

const uint8_t* TEmfRecord::Need(size_t At, size_t Count) const {
    if (!Has(At, Count)) RefuseEmfRecord(*this, "is too short");
    return Data + At;
}

uint32_t TEmfRecord::U32(size_t At) const {
    return GetLE32(Need(At, 4));
}

uint16_t TEmfRecord::U16(size_t At) const {
    return GetLE16(Need(At, 2));
}

uint8_t TEmfRecord::U8(size_t At) const {
    return *Need(At, 1);
}

// Copies the bits instead of casting a pointer, which keeps the read well defined.
float TEmfRecord::F32(size_t At) const {
    const uint32_t bits = U32(At);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void RefuseEmfRecord(const TEmfRecord& Record, const char* Problem) {
    throw EInvalidGraphic(Format("Invalid EMF picture: record %zu (type %u) %s", Record.Index + 1,
                                 static_cast<unsigned>(Record.Type), Problem));
}

// Type, index and offset are filled in before the size checks so that a refusal can name the
// record; Data stays null until the record's size is known to be valid.
bool TEmfRecordWalker::Next(TEmfRecord& Record) {
    if (ended_ || position_ == in_.Size()) return false;
    Record.Type = in_.U32(position_);
    const uint32_t size = in_.U32(position_ + 4);
    Record.Index = index_;
    Record.Offset = position_;
    Record.Size = size;
    Record.Data = nullptr;
    if (size < 8 || size % 4 != 0) RefuseEmfRecord(Record, "has an invalid size");
    if (!in_.Has(position_, size)) RefuseEmfRecord(Record, "runs past the end of the file");
    Record.Data = in_.Data() + position_;
    position_ += size;
    ++index_;
    // Once EOF is seen, later calls return false even if bytes follow it.
    if (Record.Type == EMR_EOF) ended_ = true;
    return true;
}
