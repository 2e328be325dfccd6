#pragma once
// Reads and plays metafiles of one kind: at a small size always, and at their own size when
// that is small too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/classes/exception.h"
#include "platform/imaging/decode_limits.h"
#include "platform/imaging/metafile/metafile_picture.h"

inline int PlayMetafileOfKind(const uint8_t* Data, size_t Size, TMetafileKind Kind) {
    SetMaxDecodeBytes(64 << 20);
    try {
        const TMetafilePicture picture(std::vector<uint8_t>(Data, Data + Size));
        if (picture.Header().Kind != Kind) return 0;
        constexpr int Side = 96;
        std::vector<uint8_t> pixels(Side * Side * 4, 0xFF);
        picture.Play(pixels.data(), Side, Side, Side * 4, 0, 0, Side, Side * 2 / 3);
        if (picture.Width() <= 256 && picture.Height() <= 256) {
            std::vector<uint8_t> own(static_cast<size_t>(picture.Width()) * picture.Height() * 4);
            picture.Play(own.data(), picture.Width(), picture.Height(), picture.Width() * 4, 0, 0,
                         picture.Width(), picture.Height());
        }
    } catch (const Exception&) {
    }
    return 0;
}
