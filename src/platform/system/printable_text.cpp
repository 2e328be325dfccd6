#include "platform/system/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 character at Text[At], or 0 when the bytes there
// are not one (or encode a C1 control character, U+0080 to U+009F).
size_t CharacterLength(const std::string& Text, size_t At) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(Text[At + i]); };
    const auto follows = [&](size_t i) { return At + i < Text.size() && (byte(i) & 0xC0) == 0x80; };
    const uint8_t lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    if (lead >= 0xC2 && lead <= 0xDF && follows(1)) return lead == 0xC2 && byte(1) < 0xA0 ? 0 : 2;
    if (lead >= 0xE0 && lead <= 0xEF && follows(1) && follows(2)) {
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
        if (lead == 0xED && byte(1) >= 0xA0) return 0; // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && follows(1) && follows(2) && follows(3)) {
        if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
        if (lead == 0xF4 && byte(1) >= 0x90) return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

std::string PrintableText(const std::string& Text) {
    std::string shown;
    shown.reserve(Text.size());
    for (size_t at = 0; at < Text.size();) {
        const size_t length = CharacterLength(Text, at);
        if (length > 0) {
            shown.append(Text, at, length);
            at += length;
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<uint8_t>(Text[at]));
        shown += escape;
        ++at;
    }
    return shown;
}
