/*
 * Table-driven checks of HUD's static formatters (rate, uptime, thermalText) and its palette
 * constants. Each test walks an array of input/expected pairs and streams the input into any
 * failure message, so a failing row names itself. The tests share no state and need no call order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hud/HUD.hpp"

namespace {

using orvax::HUD;

// Rate picks its unit by thresholds at 1024 and 1048576. Bytes and kilobytes are rounded to whole
// numbers and megabytes get one decimal. Rounding can therefore print 1024 in the lower unit:
// 1023.6 gives "1024 B/s".
TEST(HUDFormatters, Rate) {
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {0, "0 B/s"},
        {512, "512 B/s"},
        {1023.6, "1024 B/s"},  // bytes branch, rounded up
        {1024, "1 KB/s"},
        {700000, "684 KB/s"},
        {1048575, "1024 KB/s"},  // kilobyte branch, rounded up
        {1048576, "1.0 MB/s"},
        {5242880, "5.0 MB/s"},
        {1572864, "1.5 MB/s"},
        {-5, "-5 B/s"},
        {std::nan(""), "nan B/s"},  // compares false with both thresholds
    };
    for (const auto& c : cases) EXPECT_EQ(HUD::rate(c.in), c.out) << c.in;
}

// Days appear only from 86400 seconds on: 90061 is 1 day plus 3661 s, which gives "1d 01:01".
// Partial minutes are truncated. NaN, infinities and values at or beyond 2^63 give "00:00", while
// the largest double below 2^63 is still formatted.
TEST(HUDFormatters, Uptime) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {0, "00:00"},
        {59.9, "00:00"},
        {3599, "00:59"},
        {25500, "07:05"},
        {86399, "23:59"},
        {86400, "1d 00:00"},
        {90061, "1d 01:01"},
        {8640300, "100d 00:05"},
        {284400, "3d 07:00"},
        {-59.9, "00:00"},  // truncation toward zero
        {-3661, "-1:-1"},  // remainders keep the dividend's sign
        {std::nan(""), "00:00"},
        {inf, "00:00"},
        {-inf, "00:00"},
        {9223372036854775808.0, "00:00"},  // 2^63: out of range
        {1e300, "00:00"},
        {9223372036854774784.0, "106751991167300d 15:13"},  // largest double below 2^63
    };
    for (const auto& c : cases) EXPECT_EQ(HUD::uptime(c.in), c.out) << c.in;
}

// Any int64 is clamped: zero and below read NOMINAL, and 3 and above read CRITICAL.
TEST(HUDFormatters, ThermalTextClamps) {
    const struct {
        std::int64_t in;
        const char* out;
    } cases[] = {
        {std::numeric_limits<std::int64_t>::min(), "NOMINAL"},
        {-1, "NOMINAL"},
        {0, "NOMINAL"},
        {1, "FAIR"},
        {2, "\xE2\x9A\xA0 SERIOUS"},  // U+26A0, one space, no variation selector
        {3, "\xE2\x9A\xA0 CRITICAL"},
        {7, "\xE2\x9A\xA0 CRITICAL"},
        {std::numeric_limits<std::int64_t>::max(), "\xE2\x9A\xA0 CRITICAL"},
    };
    for (const auto& c : cases) EXPECT_EQ(HUD::thermalText(c.in), c.out) << c.in;
}

// Each constant must equal Color::sRGB of the listed components at alpha 1, with linearScale 1.
TEST(HUDPalette, ComponentsAndFullOpacity) {
    const struct {
        ui::Color color;
        double r, g, b;
    } cases[] = {
        {HUD::cyan, 0.22, 0.95, 1},  {HUD::violet, 0.62, 0.48, 1}, {HUD::green, 0.24, 1, 0.66},
        {HUD::amber, 1, 0.69, 0.13}, {HUD::red, 1, 0.23, 0.36},    {HUD::dim, 0.42, 0.54, 0.6},
        {HUD::text, 0.86, 0.95, 1},  {HUD::panel, 0.02, 0.04, 0.07},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.color, ui::Color::sRGB(c.r, c.g, c.b, 1));
        EXPECT_EQ(c.color.linearScale, 1);
    }
}

}  // namespace
