#pragma once
// UTF-8 decoding and repair with one rule everywhere: each maximal ill-formed subsequence (the
// longest prefix of a well-formed sequence, or else one byte) becomes one U+FFFD, as Unicode
// recommends. Texts from the snapshot are untrusted, so every writer and shaper goes through here.
#include <cstddef>
#include <string>
#include <string_view>

namespace foundation::utf8 {

inline constexpr char32_t replacementCharacter = 0xFFFD;

// One character read from the front of a text. `length` is at least 1; when `wellFormed` is false
// the bytes are a maximal ill-formed subsequence and `codePoint` is U+FFFD.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
    bool wellFormed;
};

// Reads the character at the front of `text`, which must not be empty. Overlong forms,
// surrogates and values above U+10FFFF are ill-formed.
Decoded decode(std::string_view text);

// Appends the UTF-8 form of `codePoint`; a surrogate or a value above U+10FFFF appends U+FFFD.
void encode(char32_t codePoint, std::string& out);

// Whether `text` is well-formed UTF-8 throughout.
bool isValid(std::string_view text);

// `text` with each maximal ill-formed subsequence replaced by U+FFFD.
std::string makeValid(std::string_view text);

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a character boundary:
// it never splits a well-formed character (ill-formed bytes are characters of their own).
std::string_view truncated(std::string_view text, std::size_t maxBytes);

}  // namespace foundation::utf8
