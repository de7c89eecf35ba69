#include "foundation/Utf8.hpp"

namespace foundation::utf8 {

namespace {

constexpr bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the sequence a lead byte starts and the allowed range of its second byte (the
// narrower ranges exclude overlong forms, surrogates and values above U+10FFFF); 0 for bytes
// that cannot start a sequence.
struct Lead {
    std::size_t length;
    unsigned char low, high;
};

constexpr Lead leadOf(unsigned char b) {
    if (b < 0x80) return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

Decoded decode(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(0);
    const Lead lead = leadOf(b0);
    if (lead.length == 1) return {b0, 1, true};
    if (lead.length == 0) return {replacementCharacter, 1, false};
    char32_t cp = b0 & (0x7F >> lead.length);
    std::size_t i = 1;
    for (; i < lead.length && i < text.size(); ++i) {
        const unsigned char b = byte(i);
        const bool fits = i == 1 ? (b >= lead.low && b <= lead.high) : isContinuation(b);
        if (!fits) break;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (i < lead.length) return {replacementCharacter, i, false};
    return {cp, lead.length, true};
}

void encode(char32_t cp, std::string& out) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = replacementCharacter;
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

bool isValid(std::string_view text) {
    while (!text.empty()) {
        const Decoded d = decode(text);
        if (!d.wellFormed) return false;
        text.remove_prefix(d.length);
    }
    return true;
}

std::string makeValid(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Decoded d = decode(text);
        if (d.wellFormed) out.append(text.substr(0, d.length));
        else encode(replacementCharacter, out);
        text.remove_prefix(d.length);
    }
    return out;
}

std::string_view truncated(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // A character is at most four bytes long, so only a lead byte among the last three before
    // the cut can start one that the cut would split.
    for (std::size_t back = 1; back <= 3 && back <= maxBytes; ++back) {
        const std::size_t start = maxBytes - back;
        if (isContinuation(static_cast<unsigned char>(text[start]))) continue;
        const Decoded d = decode(text.substr(start));
        return text.substr(0, d.length > back ? start : maxBytes);
    }
    return text.substr(0, maxBytes);
}

}  // namespace foundation::utf8
