#pragma once

#include <string>

// Text as it can be shown on a terminal and in a log: control characters, and bytes that
// are not part of a well-formed UTF-8 character, become "\xNN" escapes (lower-case hex).
// Everything else, UTF-8 letters and backslashes included, stays as it is. File names may
// hold any byte but '/' and NUL; this keeps such a name from garbling or steering the
// terminal it is shown on.
std::string PrintableText(const std::string& Text);
