/*
 * Checks that truncatedInt64 rounds toward zero and gives a value only for doubles that fit in
 * int64_t, probing the edges at the doubles next to plus and minus 2^63.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "foundation/Numeric.hpp"

namespace {

TEST(Numeric, TruncatedInt64ExactlyOnTheRange) {
    // Doubles just below 2^63 are 1024 apart and those just above it are 2048 apart, which is why
    // the edge rows use -1024 and -2048.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr auto none = std::nullopt;
    const struct {
        double in;
        std::optional<std::int64_t> out;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {2.9, 2},
        {-2.9, -2},  // toward zero
        {0x1p63 - 1024, 9223372036854774784},  // the largest double below 2^63
        {-0x1p63, std::numeric_limits<std::int64_t>::min()},
        {0x1p63, none},
        {-0x1p63 - 2048, none},  // the next double below -2^63
        {1e300, none},
        {std::nan(""), none},
        {inf, none},
        {-inf, none},
    };
    for (const auto& c : cases) EXPECT_EQ(foundation::truncatedInt64(c.in), c.out) << c.in;
}

}  // namespace
