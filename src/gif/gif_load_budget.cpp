/*
 * Holds each load's planned allocations against the decode limit, totalled in the document's
 * LoadBytes.
 */
#include "gif/gif_load_budget.h"

#include "gif/gif_image.h"
#include "platform/classes/format.h"
#include "platform/imaging/decode_limits.h"

void ChargeLoadBytes(TGIFImage* Image, int64_t Bytes) {
    if (Image == nullptr) return;
    // Subtracting from the limit avoids overflowing the sum. The message counts the frames so far
    // plus one.
    if (Bytes > MaxDecodeBytes() - Image->LoadBytes)
        throw EPictureTooLarge(
            Format("GIF picture of %d frames is too large to load", Image->Frames->GetCount() + 1));
    Image->LoadBytes += Bytes;
}
