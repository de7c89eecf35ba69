/*
 * Checks the UTF-8 helpers against each other: decode of the first character, makeValid and
 * isValid on ill-formed input, encode round trips through decode, and truncated cutting only at
 * character boundaries.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Utf8.hpp"

namespace {

namespace utf8 = foundation::utf8;

// The replacement character's bytes, which each repaired unit and each refused code point turn
// into.
const std::string fffd = "\xEF\xBF\xBD";

// The rows sit at the lowest value of each encoded length, on both sides of the surrogate gap and
// at the top of the range.
TEST(Utf8, DecodesWellFormedCharacters) {
    const struct {
        std::string in;
        char32_t codePoint;
        std::size_t length;
    } cases[] = {
        {"A", U'A', 1},          {"\x7F", 0x7F, 1},
        {"\xC2\x80", 0x80, 2},   {"\xC3\xA9z", 0xE9, 2},
        {"\xE0\xA0\x80", 0x800, 3}, {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xED\x9F\xBF", 0xD7FF, 3}, {"\xEE\x80\x80", 0xE000, 3},
        {"\xF0\x90\x80\x80", 0x10000, 4}, {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
    };
    for (const auto& c : cases) {
        // decode reads only the first character, so the row with a trailing z still expects a
        // length of 2.
        const utf8::Decoded d = utf8::decode(c.in);
        EXPECT_TRUE(d.wellFormed) << c.in;
        EXPECT_EQ(d.codePoint, c.codePoint) << c.in;
        EXPECT_EQ(d.length, c.length) << c.in;
    }
}

// Each maximal ill-formed subsequence becomes one U+FFFD.
TEST(Utf8, MakeValidReplacesMaximalSubparts) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"caf\xC3\xA9 \xF0\x9F\x9A\x80", "caf\xC3\xA9 \xF0\x9F\x9A\x80"},  // valid passes through
        {"a\xFF" "b", "a" + fffd + "b"},
        {"\xE2\x82", fffd},                      // truncated three-byte sequence: one unit
        {"x\xF0\x9F\x9A", "x" + fffd},           // truncated at the end
        {"\xF0\x9F\x9A" "x", fffd + "x"},        // cut short by an ASCII byte
        {"\xC0\xAF", fffd + fffd},               // overlong: C0 never starts a sequence
        {"\xE0\x80\x80", fffd + fffd + fffd},    // overlong three-byte form
        {"\xED\xA0\x80", fffd + fffd + fffd},    // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xF5\x80", fffd + fffd},
        // Unicode's own example of the practice.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::makeValid(c.in), c.out) << c.in;
        // isValid must be true exactly when makeValid changes nothing.
        EXPECT_EQ(utf8::isValid(c.in), c.in == c.out) << c.in;
        // Repair must always produce text that passes isValid.
        EXPECT_TRUE(utf8::isValid(utf8::makeValid(c.in))) << c.in;
    }
}

TEST(Utf8, EncodeRoundTripsScalarsAndRefusesTheRest) {
    // Code points at the ends of each encoded length and beside the surrogate gap must decode back
    // to themselves, with a length equal to the bytes written.
    for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        std::string bytes;
        utf8::encode(cp, bytes);
        const utf8::Decoded d = utf8::decode(bytes);
        EXPECT_TRUE(d.wellFormed && d.codePoint == cp && d.length == bytes.size()) << std::hex << static_cast<unsigned>(cp);
    }
    // Surrogates and values above 0x10FFFF are not scalar values, so encode appends the
    // replacement bytes instead.
    for (char32_t cp : {0xD800u, 0xDFFFu, 0x110000u}) {
        std::string bytes;
        utf8::encode(cp, bytes);
        EXPECT_EQ(bytes, fffd) << std::hex << static_cast<unsigned>(cp);
    }
}

// truncated keeps the longest prefix of whole characters within maxBytes. With a three-byte
// character after a, a limit of 3 keeps only a, because that character would end at byte 4.
TEST(Utf8, TruncatedNeverSplitsACharacter) {
    const struct {
        std::string in;
        std::size_t maxBytes;
        std::string out;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"a\xC3\xA9", 2, "a"},
        {"a\xC3\xA9", 3, "a\xC3\xA9"},
        {"a\xE2\x82\xAC" "b", 3, "a"},
        {"a\xE2\x82\xAC" "b", 4, "a\xE2\x82\xAC"},
        {"\xF0\x9F\x9A\x80\xF0\x9F\x9A\x80", 7, "\xF0\x9F\x9A\x80"},
        // Ill-formed bytes are characters of their own and may end the cut.
        {"a\xFF\xFF" "b", 2, "a\xFF"},
        {"\xE2\x82" "xyz", 2, "\xE2\x82"},
        {"\x80\x80\x80\x80\x80", 3, "\x80\x80\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8::truncated(c.in, c.maxBytes), c.out) << c.in << " at " << c.maxBytes;
}

}  // namespace
