#pragma once
// printf-style formatting into strings, and the few JSON literal writers the commands need.
#include <cstdarg>
#include <string>
#include <string_view>

namespace foundation {

// Formats like printf into a new string (the counterpart of String(format:)). The compiler checks
// the format against the arguments.
[[gnu::format(printf, 1, 2)]] std::string format(const char* fmt, ...);
std::string vformat(const char* fmt, va_list args);

// `text` as a JSON string literal, quotes included. Control characters are escaped; each maximal
// ill-formed UTF-8 subsequence becomes U+FFFD (as in the snapshot writer), so the output is
// always valid JSON.
std::string jsonQuoted(std::string_view text);

// A double as a JSON number in its shortest round-trip form; NaN and infinities, which JSON
// cannot hold, as null.
std::string jsonNumber(double value);

}  // namespace foundation
