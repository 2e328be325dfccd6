#include "platform/imaging/jpeg_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/classes/format.h"
#include "platform/imaging/decode_limits.h"
#include "platform/imaging/graphic_errors.h"

namespace {

// A progressive file of many tiny scans can take very long to decode; real ones have
// about ten.
constexpr int MaxScans = 1000;

struct TErrorManager {
    jpeg_error_mgr Base;
    jmp_buf Escape;
    char Message[JMSG_LENGTH_MAX];
    char Damage[JMSG_LENGTH_MAX]; // the first warning about damaged picture data
};

[[noreturn]] void FailWith(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<TErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->Message);
    std::longjmp(errors->Escape, 1);
}

void OnError(j_common_ptr cinfo) {
    FailWith(cinfo);
}

// Whether a warning says the picture's own data is damaged, as opposed to its markers (an
// unknown JFIF revision, colour transform or ICC profile). The decoder's words for the
// first kind begin "Corrupt JPEG data", whatever codes this build of it has.
bool SaysDataIsDamaged(int code, const char* message) {
    if (code == JWRN_BOGUS_PROGRESSION || code == JWRN_NOT_SEQUENTIAL) return true;
    return code != JWRN_BOGUS_ICC && std::strncmp(message, "Corrupt JPEG data", 17) == 0;
}

// Warnings about damaged data are tolerated, as every viewer does, and the first is kept
// to be told; a file that ends before its picture does is refused rather than shown half
// grey.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) FailWith(cinfo);
    auto* errors = reinterpret_cast<TErrorManager*>(cinfo->err);
    if (errors->Damage[0] != '\0') return;
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    if (SaysDataIsDamaged(cinfo->err->msg_code, message))
        std::snprintf(errors->Damage, sizeof errors->Damage, "%s", message);
}

void OnProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > MaxScans) {
        auto* errors = reinterpret_cast<TErrorManager*>(cinfo->err);
        std::snprintf(errors->Message, sizeof errors->Message,
                      "too many scans in a progressive file");
        std::longjmp(errors->Escape, 1);
    }
}

inline uint8_t Mul255(unsigned a, unsigned b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}

// CMYK rows into blue, green, red. Adobe's files store the inks inverted.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, unsigned width, bool inverted) {
    for (unsigned x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[0] = Mul255(y, k);
        bgr[1] = Mul255(m, k);
        bgr[2] = Mul255(c, k);
    }
}

// Whether a file of Size bytes can hold the picture its header claims. A Huffman-coded
// scan spends at least one bit on a block's DC coefficient, and a sequential one at least
// one more on its AC coefficients; so even a scan of the component with the fewest blocks
// needs that many bits. A file far too short for that is cut off or lies about its size,
// and is refused before its picture is allocated. Arithmetic coding has no such floor.
bool CanHoldPicture(const jpeg_decompress_struct& cinfo, size_t size) {
    if (cinfo.arith_code) return true;
    uint64_t fewestBlocks = UINT64_MAX;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& component = cinfo.comp_info[c];
        fewestBlocks =
            std::min<uint64_t>(fewestBlocks, static_cast<uint64_t>(component.width_in_blocks) *
                                                 component.height_in_blocks);
    }
    const uint64_t bitsPerBlock = cinfo.progressive_mode ? 1 : 2;
    return static_cast<uint64_t>(size) * 8 >= fewestBlocks * bitsPerBlock;
}

// Runs libjpeg; everything that must be released lives in the caller, since the error
// path leaves through longjmp.
bool Decode(jpeg_decompress_struct& cinfo, TErrorManager& errors, const uint8_t* data, size_t size,
            TDIBImage& image, std::vector<uint8_t>& cmykRow, std::string& failure) {
    if (setjmp(errors.Escape)) {
        failure = errors.Message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = static_cast<long>(MaxDecodeBytes());
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    CheckDecodeSize("JPEG", cinfo.image_width, cinfo.image_height, 24);
    if (!CanHoldPicture(cinfo, size)) {
        failure = Format("the file is too short for a picture of %u x %u pixels",
                         static_cast<unsigned>(cinfo.image_width),
                         static_cast<unsigned>(cinfo.image_height));
        return false;
    }
    // The decoder's own buffers (a progressive file keeps all its coefficients) and the
    // picture share one limit.
    const int64_t pictureBytes = DIBRowBytes(cinfo.image_width, 24) * cinfo.image_height;
    cinfo.mem->max_memory_to_use = static_cast<long>(MaxDecodeBytes() - pictureBytes);
    jpeg_start_decompress(&cinfo);
    // Every byte is written below (the rows by the decoder, their padding and any rows it
    // does not give as zeros), so the picture is not zeroed first.
    image.AllocateUnset(static_cast<int>(cinfo.output_width),
                        static_cast<int>(cinfo.output_height), pf24bit);
    const size_t pixelBytes = static_cast<size_t>(cinfo.output_width) * 3;
    const size_t padding = static_cast<size_t>(image.RowBytes()) - pixelBytes;
    if (cmyk) cmykRow.resize(static_cast<size_t>(cinfo.output_width) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* row = image.Row(static_cast<int>(cinfo.output_scanline));
        JSAMPROW target = cmyk ? cmykRow.data() : row;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) break;
        if (cmyk) CmykToBgr(cmykRow.data(), row, cinfo.output_width, cinfo.saw_Adobe_marker);
        std::fill_n(row + pixelBytes, padding, uint8_t{0});
    }
    for (auto y = cinfo.output_scanline; y < cinfo.output_height; ++y)
        std::fill_n(image.Row(static_cast<int>(y)), image.RowBytes(), uint8_t{0});
    jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

TDIBImage ReadJPEG(const uint8_t* Data, size_t Size, std::string* Damage) {
    if (Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8)
        throw EInvalidGraphic("Invalid JPEG picture: not a JPEG file");
    jpeg_decompress_struct cinfo{};
    TErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = OnError;
    errors.Base.emit_message = OnMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;
    cinfo.progress = &progress;

    TDIBImage image;
    std::vector<uint8_t> cmykRow;
    std::string failure;
    bool done = false;
    try {
        done = Decode(cinfo, errors, Data, Size, image, cmykRow, failure);
    } catch (...) {
        jpeg_destroy_decompress(&cinfo);
        throw;
    }
    jpeg_destroy_decompress(&cinfo);
    if (!done) {
        // The decoder's own buffers did not fit the limit of the moment.
        const int code = errors.Base.msg_code;
        if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
            throw EPictureTooLarge("Invalid JPEG picture: " + failure);
        throw EInvalidGraphic("Invalid JPEG picture: " + failure);
    }
    if (Damage != nullptr) *Damage = errors.Damage;
    return image;
}
