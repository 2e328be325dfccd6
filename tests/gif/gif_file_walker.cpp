/*
 * Takes a GIF byte buffer apart without the library's reader, so tests can check what the writer
 * produced. A private Cursor moves forward through the buffer from one shared offset. WalkGIF
 * reads the header and the optional global table, then loops over blocks. Extensions gather in a
 * pending frame, and each image descriptor takes over that pending state, decodes its pixels with
 * DecodeLZW and is appended. The first structural fault stops the walk with Error set, and
 * whatever was read before it stays in the result.
 */
#include "gif_file_walker.h"

namespace giftest {

namespace {

// Reads little-endian fields forward from the start of the buffer. Byte, Word and Take do no
// bounds checks, so every caller checks Has first.
class Cursor {
  public:
    explicit Cursor(const Bytes& data) : data_(data) {}
    bool Has(size_t count) const { return at_ + count <= data_.size(); }
    uint8_t Byte() { return data_[at_++]; }
    // The low byte is read into its own variable so the two reads happen in file order. For
    // example, bytes 0x04, 0x01 give 0x0104 = 260.
    int Word() {
        const int low = Byte();
        return low | Byte() << 8;
    }
    Bytes Take(size_t count) {
        Bytes part(data_.begin() + static_cast<long>(at_),
                   data_.begin() + static_cast<long>(at_ + count));
        at_ += count;
        return part;
    }
    // The data sub-blocks from here up to and including the zero block, joined; false
    // when the file ends first.
    bool SubBlocks(Bytes& payload) {
        while (Has(1)) {
            const size_t size = Byte();
            if (size == 0) return true;
            // A size byte that promises more than is left counts as the file ending early.
            if (!Has(size)) return false;
            const Bytes part = Take(size);
            payload.insert(payload.end(), part.begin(), part.end());
        }
        return false;
    }

  private:
    // Only a reference is held, so the buffer must outlive the cursor.
    const Bytes& data_;
    size_t at_ = 0;
};

} // namespace

WalkedGIF WalkGIF(const Bytes& File) {
    WalkedGIF gif;
    Cursor in(File);
    // 13 bytes are the 6-byte signature plus the 7-byte logical screen descriptor.
    if (!in.Has(13)) {
        gif.Error = "shorter than a header";
        return gif;
    }
    const Bytes signature = in.Take(6);
    if (std::string(signature.begin(), signature.begin() + 3) != "GIF") {
        gif.Error = "no GIF signature";
        return gif;
    }
    // The three version bytes are kept as written and not checked.
    gif.Version = std::string(signature.begin() + 3, signature.end());
    gif.ScreenWidth = in.Word();
    gif.ScreenHeight = in.Word();
    gif.Packed = in.Byte();
    gif.Background = in.Byte();
    gif.Aspect = in.Byte();
    if (gif.Packed & 0x80) {
        // Bit 7 flags a global table of 3 << (n + 1) bytes, where n is the low three bits. For
        // example, n = 1 gives 12 bytes, which is four colours.
        const size_t size = size_t{3} << ((gif.Packed & 7) + 1);
        if (!in.Has(size)) {
            gif.Error = "global table cut short";
            return gif;
        }
        gif.GlobalTable = in.Take(size);
    }

    // pending collects the extensions met since the last image. firstBlock stays true only until
    // the first block of any kind has been read.
    WalkedFrame pending;
    bool firstBlock = true;
    while (in.Has(1)) {
        const uint8_t introducer = in.Byte();
        if (introducer == 0x3B) {
            gif.Trailer = true;
            break;
        }
        if (introducer == 0x21) {
            // A file ending right after 0x21 leaves the loop, and only the trailer check below
            // reports it.
            if (!in.Has(1)) break;
            const uint8_t label = in.Byte();
            Bytes body;
            if (!in.SubBlocks(body)) {
                gif.Error = "extension cut short";
                return gif;
            }
            pending.Extensions.push_back(label);
            if (label == 0xF9) {
                if (body.size() != 4) {
                    gif.Error = "graphic control extension of the wrong size";
                    return gif;
                }
                pending.HasControl = true;
                pending.ControlPacked = body[0];
                // The body is packed, delay low, delay high, transparent index. For example,
                // {0x09, 250, 0, 2} gives a delay of 250.
                pending.Delay = static_cast<uint16_t>(body[1] | body[2] << 8);
                pending.TransparentIndex = body[3];
            } else if (label == 0xFF && body.size() == 14 &&
                       std::string(body.begin(), body.begin() + 11) == "NETSCAPE2.0" &&
                       body[11] == 1) {
                // The joined body is the 11-byte identifier plus one sub-block {1, count low,
                // count high}, which makes 14 bytes.
                gif.HasLoop = true;
                gif.LoopFirst = firstBlock;
                gif.LoopCount = body[12] | body[13] << 8;
            }
            firstBlock = false;
            continue;
        }
        if (introducer != 0x2C) {
            gif.Error = "unknown block";
            return gif;
        }
        firstBlock = false;
        if (!in.Has(9)) {
            gif.Error = "image descriptor cut short";
            return gif;
        }
        // The image takes the extensions gathered so far. The reset makes the next image start
        // with none.
        WalkedFrame frame = pending;
        pending = WalkedFrame();
        frame.Left = in.Word();
        frame.Top = in.Word();
        frame.Width = in.Word();
        frame.Height = in.Word();
        frame.Packed = in.Byte();
        if (frame.Packed & 0x80) {
            const size_t size = size_t{3} << ((frame.Packed & 7) + 1);
            if (!in.Has(size)) {
                gif.Error = "local table cut short";
                return gif;
            }
            frame.LocalTable = in.Take(size);
        }
        if (!in.Has(1)) {
            gif.Error = "image data missing";
            return gif;
        }
        frame.MinCodeSize = in.Byte();
        Bytes payload;
        // Code sizes outside 2..8 are rejected before any decoding.
        if (frame.MinCodeSize < 2 || frame.MinCodeSize > 8 || !in.SubBlocks(payload)) {
            gif.Error = "image data broken";
            return gif;
        }
        const DecodedCodes decoded = DecodeLZW(frame.MinCodeSize, payload);
        frame.Pixels = decoded.Pixels;
        frame.SawEnd = decoded.SawEnd;
        // The decoded count must equal width × height exactly; a 4 x 3 frame needs 12 indices.
        if (frame.Pixels.size() != static_cast<size_t>(frame.Width) * frame.Height) {
            gif.Error = "image data of the wrong size";
            return gif;
        }
        gif.Frames.push_back(std::move(frame));
    }
    // A walk that ran off the end without 0x3B still returns its frames, but with this error.
    if (!gif.Trailer) gif.Error = "no trailer";
    return gif;
}

} // namespace giftest
