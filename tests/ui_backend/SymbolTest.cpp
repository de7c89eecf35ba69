/*
 * Checks the vector symbol set: each listed name at each tested size gives a box of 1.2 × size by
 * size with its baseline at 0.8 × size, and its filled (not stroked) parts keep their control
 * points near that box. When drawn, each symbol must also cover a plausible share of its box.
 * Further tests check that heavier weights paint more, that outlines scale in proportion to size,
 * and that unknown names give no symbol while bad sizes give an empty, zero-sized one. The bounds
 * helper measures path control points, and inkPixels rasterises a symbol at 1x and counts opaque
 * pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui_backend/RasterHelpers.hpp"
#include "ui/Symbols.hpp"

namespace {

using namespace testing_ui;

// Box of the control points, not of the exact curve; a cubic adds all three points, close adds
// none, every other op adds one. An empty path keeps the sentinels and yields a rect at 1e9 with
// size −2e9.
ui::Rect bounds(const ui::Path& p) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto& e : p.elements()) {
        const int n = e.op == ui::Path::Op::cubic ? 3 : e.op == ui::Path::Op::close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            x0 = std::min(x0, e.p[i].x), y0 = std::min(y0, e.p[i].y);
            x1 = std::max(x1, e.p[i].x), y1 = std::max(y1, e.p[i].y);
        }
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// Ink of a symbol drawn at 1x into its own box.
int inkPixels(const ui::Symbol& s) {
    ui::DisplayList list{{s.size.width, s.size.height}, {}};
    // Each part becomes a black fill that keeps the part's even-odd rule, so holes cut into
    // outlines stay unpainted.
    for (const auto& part : s.parts) {
        auto item = fill(part.path, ui::Color::black());
        std::get<ui::FillItem>(item.content).evenOdd = part.evenOdd;
        list.items.push_back(item);
    }
    auto r = ui::rasterize(list, {.scale = 1}).value();
    int n = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) n += pixel(r, x, y).a > 128;
    return n;
}

TEST(Symbols, EveryNameDrawsInsideItsBoxOnTheBaseline) {
    ASSERT_EQ(ui::symbolNames().size(), 8u);
    for (auto name : ui::symbolNames()) {
        for (double size : {9.0, 13.0, 40.0}) {
            auto s = ui::symbol(name, size, ui::FontWeight::regular);
            ASSERT_TRUE(s) << name;
            EXPECT_DOUBLE_EQ(s->size.width, 1.2 * size);
            EXPECT_DOUBLE_EQ(s->size.height, 1.0 * size);
            EXPECT_DOUBLE_EQ(s->baseline, 0.8 * size);
            ASSERT_FALSE(s->parts.empty()) << name;
            for (const auto& part : s->parts) {
                EXPECT_FALSE(part.stroked) << "parts are filled outlines";
                const ui::Rect b = bounds(part.path);
                // The limits allow 0.05 × size of overhang left and right of the 1.2 × size width,
                // 0.1 × size above the top and 0.1 × size below the baseline; at size 40 that is x
                // in [−2, 50] and y in [−4, 36].
                EXPECT_GE(b.minX(), -0.05 * size) << name;
                EXPECT_LE(b.maxX(), 1.25 * size) << name;
                EXPECT_GE(b.minY(), -0.1 * size) << name;
                EXPECT_LE(b.maxY(), 0.9 * size) << name;
            }
        }
        // Drawn, and covering a reasonable share of the box.
        const int ink = inkPixels(*ui::symbol(name, 40, ui::FontWeight::regular));
        // At size 40 the box is 48 × 40 = 1920 pixels, so ink must lie between 153.6 and 1344
        // pixels.
        EXPECT_GT(ink, 0.08 * 48 * 40) << name;
        EXPECT_LT(ink, 0.7 * 48 * 40) << name;
    }
}

TEST(Symbols, StrokesThickenWithWeightAndScaleWithSize) {
    // Each of these names must paint strictly more pixels at heavy than at regular weight.
    for (auto name : {"xmark", "battery.75", "antenna.radiowaves.left.and.right.slash", "moon.zzz.fill"}) {
        EXPECT_GT(inkPixels(*ui::symbol(name, 40, ui::FontWeight::heavy)), inkPixels(*ui::symbol(name, 40, ui::FontWeight::regular)))
            << name;
    }
    auto small = ui::symbol("bolt.fill", 10, ui::FontWeight::bold), big = ui::symbol("bolt.fill", 30, ui::FontWeight::bold);
    const ui::Rect a = bounds(small->parts[0].path), b = bounds(big->parts[0].path);
    // Tripling the size from 10 to 30 must triple both width and top offset to within 1e-9, which
    // rules out any fixed padding that does not scale.
    EXPECT_NEAR(b.width(), 3 * a.width(), 1e-9);
    EXPECT_NEAR(b.minY(), 3 * a.minY(), 1e-9);
}

TEST(Symbols, UnknownNamesAndBadSizesGiveNothingDrawable) {
    // Names must match exactly: a trailing space or a name not in the set yields no symbol at all.
    for (auto name : {"", "hexagon", "bolt.fill ", "xmark.circle", "\xff\xfe"}) EXPECT_FALSE(ui::symbol(name, 12, ui::FontWeight::regular)) << name;
    // A known name with a zero, negative, NaN or infinite size still returns a symbol, but one
    // with no parts and a zero size.
    for (double size : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        auto s = ui::symbol("xmark", size, ui::FontWeight::regular);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->parts.empty());
        EXPECT_EQ(s->size, (ui::Size{0, 0}));
    }
}

}  // namespace
