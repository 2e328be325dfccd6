#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "frames/picture_file.h"
#include "gif/gif_image.h"
#include "job/exception_boundary.h"
#include "job/image_to_video_class.h"
#include "platform/classes/format.h"
#include "platform/classes/stream.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg_image.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "platform/system/ascii_text.h"
#include "platform/system/files.h"
#include "platform/system/printable_text.h"

namespace {

constexpr int SignatureSize = 11;

struct TSignature {
    int Offset;
    const char* Bytes;
    int Count;
    const char* Extension;
};

// Tested in this order; the first match names the kind.
constexpr TSignature Signatures[] = {
    {0, "BM", 2, ".bmp"},
    {6, "JFIF", 4, ".jpg"},
    {0, "GIF", 3, ".gif"},
    {0, "\x00\x00\x01\x00", 4, ".ico"},
    {0, "\x01\x00\x00\x00", 4, ".emf"},
    {0, "\xD7\xCD\xC6\x9A\x00\x00", 6, ".wmf"},
    {0, "\x01\x00\x09\x00\x00\x03", 6, ".wmf"},
};

// The kind the file's first bytes name, or the extension as it stands when the file
// cannot be opened or no signature matches.
std::string KindOf(const char* FileName, const std::string& Extension) {
    uint8_t head[SignatureSize] = {};
    int64_t got = 0;
    try {
        TFileStream file(FileName, fmOpenRead);
        got = file.Read(head, SignatureSize);
    } catch (const EFOpenError&) {
        return Extension;
    }
    for (const TSignature& s : Signatures)
        if (s.Offset + s.Count <= got &&
            std::memcmp(head + s.Offset, s.Bytes, static_cast<size_t>(s.Count)) == 0)
            return s.Extension;
    return Extension;
}

// The extension as the job's loader sees it: from the path's last '.' to its end, folder
// names included; empty without a dot.
std::string LastDotOnwards(const std::string& Path) {
    const size_t dot = Path.find_last_of('.');
    return dot == std::string::npos ? std::string() : Path.substr(dot);
}

void DrawDecoded(TImage& Holder, TGraphic& Decoder, const char* FileName, TPixelFormat Format) {
    Decoder.LoadFromFile(FileName);
    TBitmap& bitmap = Holder.Picture().Bitmap();
    bitmap.SetPixelFormat(Format);
    bitmap.SetWidth(Decoder.Width());
    bitmap.SetHeight(Decoder.Height());
    bitmap.Canvas().Draw(0, 0, &Decoder);
}

} // namespace

std::string ReadPictureFile(TImage& Holder, const char* FileName) {
    TJPEGImage jpeg;
    TIcon icon;
    TMetafile metafile;
    TGIFImage gif;

    const std::string lowered = LowerCaseAscii(FileName);
    // The file opens under the path as passed: file names are case-sensitive here.
    const std::string kind = KindOf(FileName, LastDotOnwards(lowered));
    if (kind == ".ico") {
        DrawDecoded(Holder, icon, FileName, pf8bit);
    } else if (kind == ".wmf" || kind == ".emf") {
        DrawDecoded(Holder, metafile, FileName, pf8bit);
    } else if (kind == ".jpg" || kind == ".jpeg" || kind == ".jpe" || kind == ".jfif") {
        // .jpe and .jfif come here too: the generic loader would hold the JPEG as a graphic
        // of its own kind, which the holder's bitmap drops, leaving an empty picture.
        // A JPEG covers all of a 24-bit bitmap of its size, so drawing it onto a white
        // one gives its own pixels: they are taken over instead of copied.
        jpeg.LoadFromFile(FileName);
        TBitmap& bitmap = Holder.Picture().Bitmap();
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetDIB(jpeg.ReleasePixels());
        return jpeg.Damage();
    } else if (kind == ".gif") {
        DrawDecoded(Holder, gif, FileName, pf8bit);
    } else if (kind == ".bmp") {
        Holder.Picture().Bitmap().LoadFromFile(FileName);
    } else {
        Holder.Picture().LoadFromFile(FileName);
    }
    return std::string();
}

void WarnOfDamagedPicture(IMAGE_TO_VIDEO_CLASS& Job, const char* FileName,
                          const std::string& Damage) {
    Job.WriteOutput(Format("\nWARNING: The image file \"%s\" holds damaged data (%s). It was "
                           "used as far as it could be read. - IMAGE_TO_VIDEO_CLASS::LoadImage()\n",
                           PrintableText(FileName).c_str(), Damage.c_str())
                        .c_str());
    ++Job.WarningCount;
}

int IMAGE_TO_VIDEO_CLASS::LoadImage(TImage* Holder, const char* FileName, bool WarnOfDamage) {
    Holder->AssignEmpty();
    if (!FileExists(FileName)) {
        const std::string message =
            Format("\nERROR: Unable to load image file \"%s\". The file path does not exist, or "
                   "file size is zero. - IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n",
                   PrintableText(FileName).c_str());
        ReportError(message.c_str(), TReportOrder::WindowThenText);
        return 2;
    }
    std::string damage;
    const int result = RunGuarded(
        *this,
        [&] {
            damage = ReadPictureFile(*Holder, FileName);
            return 0;
        },
        [&] {
            const std::string message = Format("\nERROR: Unable to load image file \"%s\". - "
                                               "IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n",
                                               PrintableText(LowerCaseAscii(FileName)).c_str());
            ReportError(message.c_str(), TReportOrder::WindowThenText);
            return 1;
        });
    if (result == 0 && WarnOfDamage && !damage.empty())
        WarnOfDamagedPicture(*this, FileName, damage);
    return result;
}
