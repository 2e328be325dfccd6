// The GIF reader with its LZW decoder, then the drawing of the first frame as picture
// loading does it.
#include <cstddef>
#include <cstdint>

#include "gif/gif_image.h"
#include "platform/classes/exception.h"
#include "platform/graphics/canvas.h"
#include "platform/imaging/decode_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    SetMaxDecodeBytes(16 << 20);
    TMemoryStream stream;
    stream.WriteBuffer(Data, static_cast<int64_t>(Size));
    stream.SetPosition(0);
    try {
        TGIFImage image;
        image.LoadFromStream(stream);
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf8bit);
        bitmap.SetWidth(image.Width());
        bitmap.SetHeight(image.Height());
        bitmap.Canvas().Draw(0, 0, &image);
    } catch (const Exception&) {
    }
    return 0;
}
