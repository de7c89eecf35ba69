// The formatters behind the instruments' texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "hud/HUD.hpp"

namespace {

using orvax::HUD;

// Shared by the tables below as inputs that must not break any formatter.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Zero, negatives and NaN give "--". Other values round half to even, so 104.5 gives 104, and
// infinity still prints.
TEST(InstrumentTexts, Temperature) {
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {0, "--"},         {-5, "--"},          {nan, "--"},         {-inf, "--"},
        {0.4, "0\u00b0"},  {54.6, "55\u00b0"},  {55, "55\u00b0"},   {104.5, "104\u00b0"},  // round half to even
        {inf, "inf\u00b0"},
    };
    for (const auto& c : cases) EXPECT_EQ(HUD::temperature(c.in), c.out) << c.in;
    // 1e300 is written out in full, 301 digits plus the two UTF-8 bytes of the degree sign, so no
    // exponent form is used.
    EXPECT_EQ(HUD::temperature(1e300).size(), 301u + 2);  // every digit, then the two-byte sign
}

// Non-positive core counts fall back to "GPU".
TEST(InstrumentTexts, GaugeDetails) {
    const struct {
        std::int64_t cores;
        const char* out;
    } gpu[] = {{0, "GPU"}, {-3, "GPU"}, {1, "1-CORE"}, {10, "10-CORE"},
               {std::numeric_limits<std::int64_t>::max(), "9223372036854775807-CORE"}};
    for (const auto& c : gpu) EXPECT_EQ(HUD::gpuDetail(c.cores), c.out) << c.cores;

    // Used memory gets one decimal and the total none, and the total rounds half to even: 16.5
    // gives 16.
    const struct {
        double used, total;
        const char* out;
    } mem[] = {{14.9, 18, "14.9/18G"}, {14.94, 18, "14.9/18G"}, {0, 0, "0.0/0G"}, {-1, 16.5, "-1.0/16G"},
               {nan, inf, "nan/infG"}};
    for (const auto& c : mem) EXPECT_EQ(HUD::memoryDetail(c.used, c.total), c.out) << c.used << "/" << c.total;

    EXPECT_EQ(HUD::diskFree(24), "24G FREE");
    EXPECT_EQ(HUD::diskFree(24.4), "24G FREE");
    EXPECT_EQ(HUD::diskFree(-2), "-2G FREE");
}

// Non-positive minutes, and 6000 or more (past 99:59), give an empty string. Otherwise the result
// is " · h:mm": 125 gives 2:05.
TEST(InstrumentTexts, PowerTexts) {
    const struct {
        std::int64_t minutes;
        const char* out;
    } times[] = {{0, ""},
                 {-1, ""},
                 {1, " \u00b7 0:01"},
                 {60, " \u00b7 1:00"},
                 {125, " \u00b7 2:05"},
                 {5999, " \u00b7 99:59"},
                 {6000, ""},
                 {std::numeric_limits<std::int64_t>::min(), ""}};
    for (const auto& c : times) EXPECT_EQ(HUD::timeRemaining(c.minutes), c.out) << c.minutes;

    // Flow always carries a sign and one decimal. Watts carries no plus sign, but -0.04 still
    // rounds to "-0.0W".
    EXPECT_EQ(HUD::flow(40), "+40.0W");
    EXPECT_EQ(HUD::flow(0), "+0.0W");
    EXPECT_EQ(HUD::flow(-12.34), "-12.3W");
    EXPECT_EQ(HUD::watts(26), "26.0W");
    EXPECT_EQ(HUD::watts(-0.04), "-0.0W");

    // Health is the fraction times 100, rounded: 0.794 gives 79%. Zero, negatives and NaN give
    // "--", and values above 1 are not capped.
    const struct {
        double in;
        const char* out;
    } health[] = {{0.9, "90%"}, {0.8, "80%"}, {0.794, "79%"}, {0, "--"}, {-0.5, "--"}, {nan, "--"}, {1.25, "125%"}};
    for (const auto& c : health) EXPECT_EQ(HUD::health(c.in), c.out) << c.in;
}

TEST(InstrumentTexts, CoreCounts) {
    EXPECT_EQ(HUD::coreCounts(6, 5), "E6 \u00b7 P5");
    EXPECT_EQ(HUD::coreCounts(0, 0), "E0 \u00b7 P0");
    EXPECT_EQ(HUD::coreCounts(0, 512), "E0 \u00b7 P512");
}

}  // namespace
