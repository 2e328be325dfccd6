/*
 * Builds the sort key of a path and compares two keys the way the selection sort picks its next
 * entry. The comparison goes character by character, except that digit runs met at the same place
 * compare by their value, so "img9" comes before "img10" in a forward sort.
 */
#include "job/path_sort_compare.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/system/ascii_text.h"

namespace {

long double RunValue(const char* run, size_t length) {
    // The run is not terminated, so at most 1024 of its characters are copied into a terminated
    // buffer for strtold. A longer run converts from its first 1024 digits.
    char text[1025];
    length = std::min(length, sizeof text - 1);
    std::memcpy(text, run, length);
    text[length] = '\0';
    return std::strtold(text, nullptr);
}

// Compares two digit runs by their decimal value: -1, 0 or 1. Runs of up to 19
// significant digits are exact in extended precision, so they compare as text; longer
// ones compare as the extended-precision values they convert to.
int CompareRunValues(const char* a, size_t la, const char* b, size_t lb) {
    size_t za = 0, zb = 0;
    while (za < la && a[za] == '0')
        ++za;
    while (zb < lb && b[zb] == '0')
        ++zb;
    const size_t sa = la - za, sb = lb - zb;
    // For example, "007" against "12" has 1 and 2 significant digits, so the shorter value is the
    // smaller and the result is -1. An all-zero run has 0 significant digits and compares equal to
    // another all-zero run.
    if (sa <= 19 || sb <= 19) {
        if (sa != sb) return sa < sb ? -1 : 1;
        const int order = std::memcmp(a + za, b + zb, sa);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    const long double va = RunValue(a, la);
    const long double vb = RunValue(b, lb);
    return va < vb ? -1 : va > vb ? 1 : 0;
}

} // namespace

std::string SortKey(std::string_view Path, int Depth) {
    std::string_view part;
    // A Depth of -1, or one at least as long as the path, keeps the whole path. A positive Depth
    // keeps the last Depth characters, so "Dir/IMG_10.png" with Depth 6 gives "10.png". A Depth of
    // 0 or any other negative value gives an empty key.
    if (Depth == -1 || (Depth > 0 && static_cast<size_t>(Depth) >= Path.size()))
        part = Path;
    else if (Depth > 0)
        part = Path.substr(Path.size() - static_cast<size_t>(Depth));
    return LowerCaseAscii(part);
}

// A is the current best and B is the candidate. The result is true when the candidate should take
// A's place: the smaller key in a forward sort, the larger one backward.
bool CandidateWins(std::string_view A, std::string_view B, bool Forward) {
    const char* a = A.data();
    const char* b = B.data();
    const size_t la = A.size();
    const size_t lb = B.size();
    size_t k = 0;
    while (k < la && k < lb) {
        char ca = a[k];
        char cb = b[k];
        if (IsAsciiDigit(ca) && IsAsciiDigit(cb)) {
            size_t endA = k + 1;
            size_t endB = k + 1;
            while (endA < la && IsAsciiDigit(a[endA]))
                ++endA;
            while (endB < lb && IsAsciiDigit(b[endB]))
                ++endB;
            const int order = CompareRunValues(a + k, endA - k, b + k, endB - k);
            if (order != 0) return Forward ? order > 0 : order < 0;
            // Both keys resume at the end of A's run.
            k = endA;
            ca = k < la ? a[k] : '\0';
            cb = k < lb ? b[k] : '\0';
        }
        if (ca != cb) {
            // Bytes are compared as signed chars, so bytes above 127 sort before ASCII in a
            // forward sort.
            const auto sa = static_cast<signed char>(ca);
            const auto sb = static_cast<signed char>(cb);
            return Forward ? sa > sb : sa < sb;
        }
        ++k;
        // A candidate that is a prefix of the best wins in both directions: "a" against "ab"
        // returns true.
        if (k >= lb && k < la) return true;
    }
    return false;
}
