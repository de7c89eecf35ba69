#include "hud/TextCase.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace orvax {

namespace {

struct UpperRun {
    char32_t first, last;
    std::uint32_t stride;
    std::int32_t delta;
};

struct UpperSpecial {
    char32_t from;
    char32_t to[3];
};

#include "hud/UppercaseTable.inc"

constexpr char32_t replacement = 0xFFFD;

// Decodes one code point at `i` and advances past it; an ill-formed sequence consumes one byte
// and yields U+FFFD (overlong forms, surrogates and values above U+10FFFF are ill-formed).
char32_t decode(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int n = 0;
    char32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) n = 1, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) n = 2, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) n = 3, cp = b0 & 0x07, min = 0x10000;
    else {
        ++i;
        return replacement;
    }
    if (s.size() - i <= static_cast<std::size_t>(n)) {  // truncated sequence
        ++i;
        return replacement;
    }
    for (int k = 1; k <= n; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return replacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return replacement;
    }
    i += n + 1;
    return cp;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUpper(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp >= 'a' && cp <= 'z' ? cp - 32 : cp);
        return;
    }
    const auto special = std::lower_bound(std::begin(upperSpecials), std::end(upperSpecials), cp,
                                          [](const UpperSpecial& e, char32_t c) { return e.from < c; });
    if (special != std::end(upperSpecials) && special->from == cp) {
        for (char32_t c : special->to)
            if (c != 0) encode(c, out);
        return;
    }
    // The last run starting at or before cp.
    const auto after = std::upper_bound(std::begin(upperRuns), std::end(upperRuns), cp,
                                        [](char32_t c, const UpperRun& r) { return c < r.first; });
    if (after != std::begin(upperRuns)) {
        const UpperRun& run = *std::prev(after);
        if (cp <= run.last && (cp - run.first) % run.stride == 0) {
            encode(static_cast<char32_t>(static_cast<std::int64_t>(cp) + run.delta), out);
            return;
        }
    }
    encode(cp, out);
}

}  // namespace

std::string uppercased(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) appendUpper(decode(utf8, i), out);
    return out;
}

}  // namespace orvax
