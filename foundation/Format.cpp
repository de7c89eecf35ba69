#include "foundation/Format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/Utf8.hpp"

namespace foundation {

// The copy is needed because the first vsnprintf consumes `args`, and the second pass must walk
// the arguments again.
std::string vformat(const char* fmt, va_list args) {
    va_list again;
    va_copy(again, args);
    char small[256];
    // A negative result is an encoding error and yields an empty string.
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    if (n < 0) {
        va_end(again);
        return {};
    }
    // The output fits the stack buffer only if n is below 256, which leaves room for the NUL.
    if (static_cast<std::size_t>(n) < sizeof small) {
        va_end(again);
        return std::string(small, static_cast<std::size_t>(n));
    }
    std::string out(static_cast<std::size_t>(n), '\0');
    // The size + 1 limit lets the NUL land in the string's own terminator slot; for example, n of
    // 300 gives a string of 300 characters.
    std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    va_end(again);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = vformat(fmt, args);
    va_end(args);
    return out;
}

// Copies ASCII bytes through, escaping quotes, backslashes, the usual control escapes and any
// other byte below 0x20 or DEL.
std::string jsonQuoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.front());
        if (c >= 0x80) {
            const utf8::Decoded d = utf8::decode(text);
            if (d.wellFormed) out.append(text.substr(0, d.length));
            else utf8::encode(utf8::replacementCharacter, out);
            text.remove_prefix(d.length);
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || c == 0x7F) out += format("\\u%04x", c);
                else out += static_cast<char>(c);
        }
        text.remove_prefix(1);
    }
    out += '"';
    return out;
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[32];
    // to_chars writes the shortest form that reads back to the same double.
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

}  // namespace foundation
