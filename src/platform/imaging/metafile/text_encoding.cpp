/*
 * Decodes the text bytes of metafile records into Unicode code points and encodes code points as
 * UTF-8. Single-byte character sets go through a 256-entry table built once per set with iconv, or
 * through Windows-1252 when iconv has no name for the set. Double-byte sets are converted one
 * character at a time after a lead-byte test, and UTF-16LE text is decoded with surrogate pairing.
 * Each decoder also fills Units with one entry per code point, giving how many bytes or 16-bit
 * units made it up. The face-name helpers cut the input at its first zero unit before decoding it.
 */
#include "platform/imaging/metafile/text_encoding.h"

#include <array>
#include <iconv.h>
#include <map>
#include <mutex>

namespace {

// U+FFFD, produced for input that does not convert and for unpaired surrogates.
constexpr uint32_t Replacement = 0xFFFD;

// Windows-1252 at 0x80 to 0x9F; the five unassigned codes keep their value.
constexpr uint16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only 0x80 to 0x9F differ from Latin-1; every other byte is its own code point, so 0x41 stays
// 0x41.
uint32_t FromWindows1252(uint8_t Byte) {
    return Byte >= 0x80 && Byte < 0xA0 ? Windows1252High[Byte - 0x80] : Byte;
}

// The iconv name of the code page of a character set; null for Windows-1252 (and the
// sets read as bytes).
const char* CodePageName(uint8_t CharSet) {
    // A set that is not listed returns null, and DecodeCodePageText then reads it byte by byte:
    // SYMBOL_CHARSET bytes unchanged, all others through FromWindows1252.
    switch (CharSet) {
    case 77:
        return "MACINTOSH";
    case 128:
        return "CP932";
    case 129:
        return "CP949";
    case 130:
        return "JOHAB";
    case 134:
        return "GBK";
    case 136:
        return "BIG5";
    case 161:
        return "CP1253";
    case 162:
        return "CP1254";
    case 163:
        return "CP1258";
    case 177:
        return "CP1255";
    case 178:
        return "CP1256";
    case 186:
        return "CP1257";
    case 204:
        return "CP1251";
    case 222:
        return "CP874";
    case 238:
        return "CP1250";
    case 255:
        return "CP437";
    default:
        return nullptr;
    }
}

// The sets DecodeCodePageText walks with LeadByte; each of them also has an iconv name in
// CodePageName.
bool DoubleByte(uint8_t CharSet) {
    return CharSet == 128 || CharSet == 129 || CharSet == 130 || CharSet == 134 || CharSet == 136;
}

// Set 128 takes lead bytes 0x81–0x9F and 0xE0–0xFC; every other set uses 0x81–0xFE.
bool LeadByte(uint8_t CharSet, uint8_t Byte) {
    if (CharSet == 128) return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
    return Byte >= 0x81 && Byte <= 0xFE;
}

// Owns one iconv descriptor converting to UTF-32LE and is not copyable, because the destructor
// closes it. A null code page and a failed iconv_open both leave the (iconv_t)-1 sentinel that
// Usable tests.
class TConverter {
  public:
    explicit TConverter(const char* CodePage)
        : cd_(CodePage ? iconv_open("UTF-32LE", CodePage) : reinterpret_cast<iconv_t>(-1)) {}
    ~TConverter() {
        if (Usable()) iconv_close(cd_);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // One character of Count bytes; Replacement when it does not convert.
    uint32_t Convert(const uint8_t* Bytes, size_t Count) {
        // The callers in this file pass one or two bytes, which always fit this buffer.
        char in[4] = {};
        for (size_t i = 0; i < Count && i < sizeof in; ++i)
            in[i] = static_cast<char>(Bytes[i]);
        unsigned char out[16] = {};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = Count, outLeft = sizeof out;
        // Resets the conversion state, so that shift state left by an earlier or failed call
        // cannot change this character.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Fewer than four output bytes means no whole UTF-32 unit was produced; that case and an
        // iconv error both give Replacement.
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
            outLeft > sizeof out - 4)
            return Replacement;
        // Reads the first UTF-32LE unit little-endian: for byte 0x41, out holds 41 00 00 00, which
        // gives 0x41.
        return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    }

  private:
    iconv_t cd_;
};

// The code points of the 256 bytes of a single-byte code page, made once per set.
const std::array<uint32_t, 256>& SingleByteTable(uint8_t CharSet) {
    // The mutex-guarded static map builds each set's table at most once per process. std::map
    // references stay valid after later inserts, so a returned reference outlives the lock.
    static std::mutex lock;
    static std::map<uint8_t, std::array<uint32_t, 256>> tables;
    const std::lock_guard<std::mutex> guard(lock);
    auto found = tables.find(CharSet);
    if (found != tables.end()) return found->second;
    std::array<uint32_t, 256> table;
    // When no converter is usable (a null name or a failed open), the table falls back to
    // Windows-1252. A byte that fails to convert holds Replacement.
    TConverter converter(CodePageName(CharSet));
    for (int b = 0; b < 256; ++b) {
        const uint8_t byte = static_cast<uint8_t>(b);
        table[b] = converter.Usable() ? converter.Convert(&byte, 1) : FromWindows1252(byte);
        // Byte 0 is forced to code point 0, whatever the converter gave.
        if (b == 0) table[b] = 0;
    }
    return tables.emplace(CharSet, table).first->second;
}

// Values above U+10FFFF and surrogates become U+FFFD first, so each code point yields a valid
// sequence of one to four bytes; 0x20AC, for example, gives E2 82 AC.
void AppendUtf8(std::string& Out, uint32_t C) {
    if (C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) C = Replacement;
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

// The Symbol font's codes 0x20 to 0xFF. 0 marks codes without a character.
constexpr uint16_t SymbolTable[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
    0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C, 0,
    // 0x80 to 0x9F: no characters
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3,
    0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
    0x23AB, 0x23AC, 0x23AD, 0};

} // namespace

// Units is cleared and gets one entry per output code point. Empty input gives two empty vectors.
std::vector<uint32_t> DecodeCodePageText(const uint8_t* Bytes, size_t Count, uint8_t CharSet,
                                         std::vector<int>& Units) {
    std::vector<uint32_t> text;
    Units.clear();
    text.reserve(Count);
    Units.reserve(Count);
    if (!DoubleByte(CharSet)) {
        if (CodePageName(CharSet) == nullptr) {
            for (size_t i = 0; i < Count; ++i) {
                text.push_back(CharSet == SYMBOL_CHARSET ? Bytes[i] : FromWindows1252(Bytes[i]));
                Units.push_back(1);
            }
            return text;
        }
        const std::array<uint32_t, 256>& table = SingleByteTable(CharSet);
        for (size_t i = 0; i < Count; ++i) {
            text.push_back(table[Bytes[i]]);
            Units.push_back(1);
        }
        return text;
    }
    // One descriptor is opened per call: unlike single-byte sets, nothing is cached for
    // double-byte sets.
    TConverter converter(CodePageName(CharSet));
    for (size_t i = 0; i < Count;) {
        // A lead byte that is the last byte is taken alone. For example, set 134 with bytes C4 E3
        // 41: C4 is a lead byte with a byte after it, so C4 E3 is converted as one character and
        // 41 follows alone, giving Units {2, 1}.
        const size_t length = (LeadByte(CharSet, Bytes[i]) && i + 1 < Count) ? 2 : 1;
        // Single bytes below 0x80 skip iconv entirely, so they decode even when the converter is
        // unusable.
        if (length == 1 && Bytes[i] < 0x80)
            text.push_back(Bytes[i]);
        else
            text.push_back(converter.Usable() ? converter.Convert(Bytes + i, length) : Replacement);
        Units.push_back(static_cast<int>(length));
        i += length;
    }
    return text;
}

// Count is in 16-bit units, so Bytes must hold 2 * Count bytes. A high surrogate followed by a low
// one combines: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, with Units 2.
std::vector<uint32_t> DecodeWideText(const uint8_t* Bytes, size_t Count, std::vector<int>& Units) {
    std::vector<uint32_t> text;
    Units.clear();
    text.reserve(Count);
    Units.reserve(Count);
    auto unit = [&](size_t i) {
        return static_cast<uint32_t>(Bytes[2 * i] | (Bytes[2 * i + 1] << 8));
    };
    for (size_t i = 0; i < Count;) {
        const uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < Count) {
            const uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                Units.push_back(2);
                i += 2;
                continue;
            }
        }
        // An unpaired high or low surrogate becomes Replacement and consumes one unit.
        text.push_back(u >= 0xD800 && u <= 0xDFFF ? Replacement : u);
        Units.push_back(1);
        ++i;
    }
    return text;
}

// The name ends at the first zero byte or at Count. Symbol-set names are decoded as set 0, which
// has no iconv name.
std::string FaceNameFromCodePage(const uint8_t* Bytes, size_t Count, uint8_t CharSet) {
    size_t length = 0;
    while (length < Count && Bytes[length] != 0)
        ++length;
    std::vector<int> units;
    return ToUtf8(
        DecodeCodePageText(Bytes, length, CharSet == SYMBOL_CHARSET ? 0 : CharSet, units));
}

// Count is in 16-bit units; the name ends at the first zero unit.
std::string FaceNameFromWide(const uint8_t* Bytes, size_t Count) {
    size_t length = 0;
    while (length < Count && (Bytes[2 * length] | Bytes[2 * length + 1]) != 0)
        ++length;
    std::vector<int> units;
    return ToUtf8(DecodeWideText(Bytes, length, units));
}

// Codes 0xF020–0xF0FF are first brought down to 0x20–0xFF. Codes still outside 0x20–0xFF pass
// through unchanged, and table entries of 0 become a space. For example, 0xF041 becomes 0x41 and
// is looked up at SymbolTable[0x21].
uint32_t SymbolFontToUnicode(uint32_t Code) {
    if (Code >= 0xF020 && Code <= 0xF0FF) Code -= 0xF000;
    if (Code < 0x20 || Code > 0xFF) return Code;
    const uint16_t mapped = SymbolTable[Code - 0x20];
    return mapped != 0 ? mapped : 0x20;
}

std::string ToUtf8(const std::vector<uint32_t>& CodePoints) {
    std::string out;
    // Reserves one byte per code point, the least each can take.
    out.reserve(CodePoints.size());
    for (uint32_t c : CodePoints)
        AppendUtf8(out, c);
    return out;
}
