/*
 * Upper-cases UTF-8 text one decoded code point at a time. ASCII letters are shifted directly. Any
 * other code point is looked up first in a sorted table of one-to-many expansions, then in a
 * sorted table of runs that shift every stride-th code point by a fixed delta. Anything unmatched
 * is re-encoded unchanged.
 */
#include "hud/TextCase.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "foundation/Utf8.hpp"

namespace orvax {

namespace {

// Hypothetical run {first 10, last 20, stride 2, delta -1}: it maps 14 to 13 and leaves 15 alone.
struct UpperRun {
    char32_t first, last;
    std::uint32_t stride;
    std::int32_t delta;
};

// Unused slots of `to` hold 0 and are skipped when encoding.
struct UpperSpecial {
    char32_t from;
    char32_t to[3];
};

#include "hud/UppercaseTable.inc"

using foundation::utf8::encode;

void appendUpper(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp >= 'a' && cp <= 'z' ? cp - 32 : cp);
        return;
    }
    // Expansions are checked before runs, so they win for a shared code point; lower_bound needs
    // the table sorted by `from`.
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
            // Widened to 64 bits so a negative delta subtracts instead of wrapping in unsigned
            // arithmetic.
            encode(static_cast<char32_t>(static_cast<std::int64_t>(cp) + run.delta), out);
            return;
        }
    }
    encode(cp, out);
}

}  // namespace

std::string uppercased(std::string_view utf8) {
    std::string out;
    // Only a hint: expansions can make the output longer than the input.
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const auto d = foundation::utf8::decode(utf8);
        appendUpper(d.codePoint, out);
        // The loop ends only because each decode consumes a nonzero length.
        utf8.remove_prefix(d.length);
    }
    return out;
}

}  // namespace orvax
