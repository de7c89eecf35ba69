/*
 * Checks the text helpers: printf-style formatting at short and long lengths, JSON string quoting
 * that escapes special characters and turns ill-formed UTF-8 into replacement characters, and JSON
 * numbers that print compactly and become null when not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/Format.hpp"

namespace {

TEST(Format, FormatsLikePrintfAtAnyLength) {
    // 1.25 is exact in binary, so this is a true tie, and the expected 1.2 is printf's result for
    // it: the tie goes to the even digit.
    EXPECT_EQ(foundation::format("%.1f MB/s", 1.25), "1.2 MB/s");
    EXPECT_EQ(foundation::format("%02d:%02d", 7, 5), "07:05");
    EXPECT_EQ(foundation::format("%s", ""), "");
    // Longer than the on-stack first attempt.
    const std::string longText(1000, 'x');
    EXPECT_EQ(foundation::format("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(Format, JsonQuotedEscapesAndRepairs) {
    // Each case pairs raw input bytes with the full quoted output; the constructors given a length
    // keep control bytes and an embedded NUL that a plain literal would stop at.
    const struct {
        std::string in, out;
    } cases[] = {
        {"Apple M3", "\"Apple M3\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"l1\nl2\t\r", "\"l1\\nl2\\t\\r\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\u00e9\u26a0\U0001F600", "\"\u00e9\u26a0\U0001F600\""},  // valid UTF-8 passes through
        {"\xff", "\"\xEF\xBF\xBD\""},                              // stray byte
        {"\xC3", "\"\xEF\xBF\xBD\""},                              // truncated sequence
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},              // overlong
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(foundation::jsonQuoted(c.in), c.out) << c.in;
}

TEST(Format, JsonNumberRoundTripsAndNullsNonFinite) {
    EXPECT_EQ(foundation::jsonNumber(0.42), "0.42");
    // An integral value prints with no decimal point and no exponent.
    EXPECT_EQ(foundation::jsonNumber(14), "14");
    EXPECT_EQ(foundation::jsonNumber(-0.5), "-0.5");
    // Large magnitudes only need to round-trip through stod, not to have a fixed spelling.
    EXPECT_EQ(std::stod(foundation::jsonNumber(1e300)), 1e300);
    // JSON has no literal for NaN or infinity, so both come out as null.
    EXPECT_EQ(foundation::jsonNumber(std::nan("")), "null");
    EXPECT_EQ(foundation::jsonNumber(std::numeric_limits<double>::infinity()), "null");
}

}  // namespace
