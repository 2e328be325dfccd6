/*
 * Lower-cases a copy of the text byte by byte; only A to Z change.
 */
#include "platform/system/ascii_text.h"

std::string LowerCaseAscii(std::string_view Text) {
    std::string lowered(Text);
    for (char& c : lowered)
        c = ToLowerAscii(c);
    return lowered;
}
