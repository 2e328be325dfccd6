/*
 * Parses integers and reals from command-line text leniently: leading white space is skipped, text
 * after the number is ignored, and text with no digits gives 0.
 */
#include "frontend/number_text.h"

#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/system/ascii_text.h"

namespace {

const char* SkipSpace(const char* p) {
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

} // namespace

int32_t ReadInteger(const char* Text) {
    const char* p = SkipSpace(Text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    // The limit is 2^31, so the value stops growing at 2147483648: "-99999999999" gives
    // -2147483648 and "99999999999" gives 2147483647.
    constexpr int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    for (; IsAsciiDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) value = limit;
    }
    // The value is at most 2^31 here, so its negation fits an int32_t.
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value >= limit ? limit - 1 : value);
}

double ReadReal(const char* Text) {
    const char* start = SkipSpace(Text);
    const char* p = start;
    if (*p == '+' || *p == '-') ++p;
    const char* mantissa = p;
    while (IsAsciiDigit(*p))
        ++p;
    bool digits = p != mantissa;
    if (*p == '.') {
        const char* fraction = ++p;
        while (IsAsciiDigit(*p))
            ++p;
        digits = digits || p != fraction;
    }
    // A lone sign or "." gives 0.0 without calling strtod.
    if (!digits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        // The exponent is taken only when a digit follows, so "1e" and "1e+" convert as "1".
        if (IsAsciiDigit(*exponent)) {
            p = exponent;
            while (IsAsciiDigit(*p))
                ++p;
        }
    }
    // Only the decimal text found above is converted, so hexadecimal forms, "inf" and
    // "nan" never count as numbers.
    const std::string number(start, p);
    return std::strtod(number.c_str(), nullptr);
}
