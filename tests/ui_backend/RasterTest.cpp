/*
 * Checks the rendering entry points from outside: canvas size and scale, fill rules, strokes,
 * transforms and opacity, corner clipping, text placement, malformed numbers, error messages, PNG
 * round trips, repeatable output, shadows and text drawn from several threads. Each test builds a
 * DisplayList with the RasterHelpers builders and probes device pixels with pixel(). Point
 * coordinates are multiplied by the scale to find those pixels. Because stored values are
 * premultiplied, a translucent pixel's expected channel is its colour times its alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui_backend/RasterHelpers.hpp"
#include "ui/backend/TextEngine.hpp"

namespace {

using namespace testing_ui;
using ui::Color;
using ui::DisplayList;
using ui::RenderOptions;

const Color red = Color::sRGB(1, 0, 0);
const Color blue = Color::sRGB(0, 0, 1);

TEST(Rasterize, FillsAtDeviceScaleOnATransparentCanvas) {
    // The rect has origin (1, 1) and size 4, so it covers points 1..5 on both axes.
    DisplayList list{{10, 10}, {fill(rectPath({{1, 1}, {4, 4}}), red)}};
    for (double scale : {1.0, 2.0, 3.0}) {
        auto r = ui::rasterize(list, {.scale = scale}).value();
        ASSERT_EQ(r.width, static_cast<int>(10 * scale));
        ASSERT_EQ(r.height, static_cast<int>(10 * scale));
        auto inside = pixel(r, static_cast<int>(3 * scale), static_cast<int>(3 * scale));
        EXPECT_EQ(inside.a, 255);
        EXPECT_EQ(inside.r, 255);
        EXPECT_EQ(inside.b, 0);
        EXPECT_EQ(pixel(r, 0, 0).a, 0);
        // Pixel 6 × scale corresponds to point 6, one past the right edge at x = 5.
        EXPECT_EQ(pixel(r, static_cast<int>(6 * scale), static_cast<int>(3 * scale)).a, 0) << "right edge at x = 5";
    }
    // A fractional size rounds up to whole pixels.
    EXPECT_EQ(ui::rasterize({{10.25, 3.5}, {}}, {.scale = 2}).value().width, 21);
}

TEST(Rasterize, FillRules) {
    ui::Path ring;
    ring.addRect({{0, 0}, {10, 10}});
    // With nonzero winding the inner square (points 3..7) counts twice and stays filled, and
    // even-odd leaves a hole.
    ring.addRect({{3, 3}, {4, 4}});  // same winding direction
    for (bool evenOdd : {false, true}) {
        auto item = fill(ring, red);
        std::get<ui::FillItem>(item.content).evenOdd = evenOdd;
        auto r = ui::rasterize({{10, 10}, {item}}, {.scale = 2}).value();
        // At scale 2, pixel (10, 10) is point (5, 5) inside the inner square, and pixel (2, 2) is
        // point (1, 1) in the outer ring.
        EXPECT_EQ(pixel(r, 10, 10).a, evenOdd ? 0 : 255);
        EXPECT_EQ(pixel(r, 2, 2).a, 255);
    }
}

TEST(Rasterize, StrokesWithWidthCapsAndDashes) {
    // A 2-pt line along y = 5 from x = 2 to 18, butt caps: covers device rows 8..11, columns 4..35.
    auto solid = stroke(linePath({2, 5}, {18, 5}), blue, {.lineWidth = 2});
    auto r = ui::rasterize({{20, 10}, {solid}}, {.scale = 2}).value();
    // The stroke spans y 4..6 pt, that is, device rows 8..11; column 10 is x = 5 pt.
    EXPECT_EQ(pixel(r, 10, 8).a, 255);
    EXPECT_EQ(pixel(r, 10, 11).a, 255);
    EXPECT_EQ(pixel(r, 10, 7).a, 0);
    EXPECT_EQ(pixel(r, 10, 12).a, 0);
    // Pixel 3 spans x 1.5..2 pt, just left of the butt end at 2.
    EXPECT_EQ(pixel(r, 3, 9).a, 0) << "butt cap ends at x = 2";
    // Square caps reach one half-width further.
    auto square = stroke(linePath({2, 5}, {18, 5}), blue, {.lineWidth = 2, .lineCap = ui::LineCap::square});
    // The square cap reaches x = 1 pt, so the same pixel is now covered.
    EXPECT_EQ(pixel(ui::rasterize({{20, 10}, {square}}, {.scale = 2}).value(), 3, 9).a, 255);
    // Dashes 2 on, 2 off from x = 2: on over [2,4), off over [4,6), on over [6,8).
    auto dashed = stroke(linePath({2, 5}, {18, 5}), blue, {.lineWidth = 2, .dash = {2, 2}});
    auto d = ui::rasterize({{20, 10}, {dashed}}, {.scale = 2}).value();
    // Pixels 6, 10 and 14 are x = 3, 5 and 7 pt: on, off and on.
    EXPECT_EQ(pixel(d, 6, 9).a, 255);
    EXPECT_EQ(pixel(d, 10, 9).a, 0);
    EXPECT_EQ(pixel(d, 14, 9).a, 255);
    // A phase of 2 shifts the pattern back by one dash.
    auto phased = dashed;
    // After the phase the pattern starts in its gap: off over [2, 4) and on over [4, 6). So x = 3
    // pt is empty and x = 5 pt is covered.
    std::get<ui::StrokeItem>(phased.content).stroke.dashPhase = 2;
    auto p = ui::rasterize({{20, 10}, {phased}}, {.scale = 2}).value();
    EXPECT_EQ(pixel(p, 6, 9).a, 0);
    EXPECT_EQ(pixel(p, 10, 9).a, 255);
}

TEST(Rasterize, TransformsAndOpacityApplyPerItem) {
    auto moved = fill(rectPath({{0, 0}, {2, 2}}), red);
    moved.transform = ui::Transform::translation(5, 6);
    // The 2-pt square moves to points 5..7 by 6..8, that is, device pixels 10..14 by 12..16, which
    // contains (11, 13).
    auto r = ui::rasterize({{10, 10}, {moved}}, {.scale = 2}).value();
    EXPECT_EQ(pixel(r, 1, 1).a, 0);
    EXPECT_EQ(pixel(r, 11, 13).a, 255);
    // A quarter turn about (5, 5): a horizontal bar becomes vertical.
    auto bar = fill(rectPath({{1, 4}, {8, 2}}), red);
    bar.transform = {0, 1, -1, 0, 10, 0};  // rotate 90° clockwise on screen about (5, 5)
    // The bar covers x 1..9 and y 4..6 before the turn and x 4..6 and y 1..9 after it. Pixel (10,
    // 4) is point (5, 2), newly covered, and (4, 10) is point (2, 5), which the bar has left.
    auto rot = ui::rasterize({{10, 10}, {bar}}, {.scale = 2}).value();
    EXPECT_EQ(pixel(rot, 10, 4).a, 255);
    EXPECT_EQ(pixel(rot, 4, 10).a, 0);
    // Opacity multiplies alpha, and overlapping leaves show through each other.
    auto a = fill(rectPath({{0, 0}, {6, 10}}), red);
    auto b = fill(rectPath({{4, 0}, {6, 10}}), blue);
    a.opacity = b.opacity = 0.5;
    // One leaf alone has alpha 0.5, that is, 128. Where they overlap the alpha is 0.5 + 0.5 × 0.5
    // = 0.75, that is, 191. Blue lies on top, so premultiplied red drops to 0.25 (64) and blue
    // stays 0.5 (128).
    auto o = ui::rasterize({{10, 10}, {a, b}}, {.scale = 1}).value();
    EXPECT_NEAR(pixel(o, 1, 5).a, 128, 1);
    EXPECT_NEAR(pixel(o, 5, 5).a, 191, 1);
    EXPECT_NEAR(pixel(o, 5, 5).r, 64, 1);
    EXPECT_NEAR(pixel(o, 5, 5).b, 128, 1);
}

TEST(Rasterize, CornerRadiusClipsTheWholeDrawing) {
    DisplayList list{{40, 40}, {fill(rectPath({{0, 0}, {40, 40}}), red)}};
    // A 10-pt radius is 20 px at scale 2. The corner pixels (0, 0) and (79, 79) fall outside the
    // curve, and the mid-edge pixels (40, 0) and (40, 40) stay inside.
    auto r = ui::rasterize(list, {.scale = 2, .cornerRadius = 10}).value();
    EXPECT_EQ(pixel(r, 0, 0).a, 0);
    EXPECT_EQ(pixel(r, 79, 79).a, 0);
    EXPECT_EQ(pixel(r, 40, 0).a, 255);
    EXPECT_EQ(pixel(r, 40, 40).a, 255);
}

TEST(Rasterize, TextDrawsOnItsBaselineWithinItsLine) {
    const ui::TextStyle style{ui::Font::system(20, ui::FontWeight::bold, ui::FontDesign::monospaced), 0, false};
    auto m = ui::defaultTextMeasurer().measure("HHHH", style, std::nullopt, std::nullopt);
    ui::TextItem text{m.lines, style, {{10, 10}, m.size}, Color::black(), ui::HorizontalAlignment::leading};
    auto r = ui::rasterize({{80, 40}, {{text, {}, 1, {}}}}, {.scale = 1}).value();
    // Ink of capital H sits between the baseline and the cap height above it.
    const int baseline = static_cast<int>(10 + m.firstBaseline);
    int inkTop = 1000, inkBottom = -1, inkLeft = 1000, inkRight = -1;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (pixel(r, x, y).a > 128) {
                inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
                inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
            }
    // The lowest ink row sits just above the baseline, and the cap height is about 0.73 × 20 =
    // 14.6 px. The last H must end within 6 px of the measured box's right edge.
    EXPECT_NEAR(inkBottom, baseline - 1, 1);
    EXPECT_NEAR(baseline - inkTop, 0.73 * 20, 1.5);  // cap height
    EXPECT_GE(inkLeft, 10);
    EXPECT_LE(inkRight, 10 + m.size.width);
    EXPECT_GT(inkRight, 10 + m.size.width - 6);
}

TEST(Rasterize, BadInputDrawsNothingAndNeverCrashes) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    auto nanPath = fill(linePath({nan, 0}, {1, 1}), red);
    auto badTransform = fill(rectPath({{0, 0}, {5, 5}}), red);
    badTransform.transform = {0, 0, 0, 0, 0, 0};
    auto hugeStroke = stroke(linePath({-1e300, 0}, {1e300, 1}), red, {.lineWidth = inf, .dash = {-1, 0}});
    auto badDash = stroke(linePath({0, 5}, {10, 5}), red, {.lineWidth = 1, .dash = {0, 0}, .dashPhase = nan});
    auto badText = ui::DisplayItem{ui::TextItem{{{"A", nan, nan}}, {ui::Font::system(nan), nan, false}, {}, red, {}}, {}, 1, {}};
    auto badShadow = fill(rectPath({{0, 0}, {5, 5}}), red);
    badShadow.shadows = {{Color::black(), inf, nan, 0}, {Color::black(), 1e9, 0, 0}};
    auto badOpacity = fill(rectPath({{0, 0}, {5, 5}}), red);
    badOpacity.opacity = nan;
    DisplayList list{{10, 10}, {nanPath, badTransform, hugeStroke, badDash, badText, badShadow, badOpacity}};
    // Each item is broken in exactly one way. rasterize must still succeed at the canvas's 20 × 20
    // pixels.
    auto r = ui::rasterize(list, {.scale = 2}).value();
    EXPECT_EQ(r.width, 20);
    // Pixel (15, 2) is point (7.5, 1), outside every item's own geometry except the huge stroke,
    // so any ink there came from broken input.
    EXPECT_EQ(pixel(r, 15, 2).a, 0);
    // The dash is ignored (solid line), the big-blur shadow is drawn faintly or not at all.
    EXPECT_EQ(pixel(r, 10, 10).a, 255);
}

// No path hands back an empty image as a success: each failure says why.
TEST(Render, FailuresCarryTheirReason) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The same items are used for every case; only the canvas size and the scale vary, and each
    // reason is matched as a substring.
    const DisplayList square{{170, 170}, {fill(rectPath({{0, 0}, {10, 10}}), red)}};
    struct Case {
        ui::Size size;
        double scale;
        const char* reason;
    };
    // 170 × 1e-9 rounds to zero pixels, and 170 × 1000 gives 170000 pixels per side, past the size
    // limit.
    const Case cases[] = {
        {{170, 170}, 1e-9, "a 0x0 pixel image: the scale is too small"},
        {{170, 170}, 1000, "a 170000x170000 pixel image: larger than"},
        {{170, 170}, 0, "the scale 0 is not"},
        {{170, 170}, -2, "the scale -2 is not"},
        {{170, 170}, nan, "is not a positive finite number"},
        {{170, 170}, inf, "is not a positive finite number"},
        {{nan, 10}, 2, "point canvas"},
        {{1e9, 10}, 2, "point canvas"},
        {{0, 10}, 2, "point canvas"},
        {{-5, 3}, 2, "point canvas"},
    };
    for (const Case& c : cases) {
        const auto r = ui::rasterize({c.size, square.items}, {.scale = c.scale});
        ASSERT_FALSE(r.has_value()) << c.size.width << "x" << c.size.height << " at " << c.scale;
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << r.error();
        // The one-call path reports the same reason instead of empty bytes.
        const auto png = ui::render(ui::View(ui::Color::black()), c.size, ui::ImageFormat::png, {.scale = c.scale});
        ASSERT_FALSE(png.has_value());
        EXPECT_NE(png.error().find(c.reason), std::string::npos) << png.error();
    }
    // The vector formats are checked only for invalid canvas sizes, with default options.
    for (ui::Size s : {ui::Size{nan, 10}, ui::Size{0, 10}})
        for (auto f : {ui::ImageFormat::svg, ui::ImageFormat::pdf}) {
            const auto v = ui::renderVector({s, square.items}, f, {});
            ASSERT_FALSE(v.has_value());
            EXPECT_NE(v.error().find("point canvas"), std::string::npos) << v.error();
        }
    // A default raster is 0 × 0.
    const auto empty = ui::encodePNG({});
    ASSERT_FALSE(empty.has_value());
    EXPECT_NE(empty.error().find("0x0 pixel image"), std::string::npos) << empty.error();
    // A 4 × 4 raster with stride 16 needs 64 bytes of data, and only 20 are given.
    const auto shortData = ui::encodePNG({4, 4, 16, std::vector<std::uint8_t>(20)});
    ASSERT_FALSE(shortData.has_value());
}

DisplayList translucentScene() {
    // Three overlapping translucent items, including a gradient that fades to clear, so many
    // pixels carry partial alpha.
    auto a = fill(rectPath({{2, 2}, {20, 12}}), Color::sRGB(0.9, 0.3, 0.1, 0.6));
    auto b = stroke(linePath({0, 0}, {30, 20}), Color::sRGB(0.1, 0.8, 0.9), {.lineWidth = 3, .lineCap = ui::LineCap::round});
    b.opacity = 0.7;
    auto c = fill(rectPath({{5, 5}, {10, 10}}), ui::LinearGradient{{{red, Color::clear()}}, {0, 0}, {1, 1}}, {{5, 5}, {10, 10}});
    return {{31, 21}, {a, b, c}};
}

TEST(EncodePNG, RoundTripsThroughAPNGDecoder) {
    auto translucent = ui::rasterize(translucentScene(), {.scale = 2}).value();
    auto opaqueList = translucentScene();
    // Inserted first, this opaque backdrop lies under everything else and makes every pixel
    // opaque.
    opaqueList.items.insert(opaqueList.items.begin(), fill(rectPath({{0, 0}, {31, 21}}), Color::sRGB(0.02, 0.05, 0.08)));
    auto opaque = ui::rasterize(opaqueList, {.scale = 2}).value();
    for (const auto* r : {&translucent, &opaque}) {
        std::string png = ui::encodePNG(*r).value();
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // Colour type in IHDR: 2 = RGB when every pixel is opaque, 6 = RGBA otherwise.
        EXPECT_EQ(static_cast<int>(png[25]), r == &opaque ? 2 : 6);
        auto back = decodePNG(png);
        ASSERT_EQ(back.width, r->width);
        ASSERT_EQ(back.height, r->height);
        ASSERT_EQ(back.stride, r->stride);
        // Equality is exact, including translucent pixels that pass through the file and back.
        EXPECT_TRUE(back.data == r->data) << "decoded pixels differ";
    }
}

TEST(Render, SameInputSameBytes) {
    auto list = translucentScene();
    const ui::TextStyle style{ui::Font::system(9, ui::FontWeight::semibold, ui::FontDesign::monospaced), 1.5, false};
    auto m = ui::defaultTextMeasurer().measure("CPU 42%", style, std::nullopt, std::nullopt);
    // A text item with a shadow is added, so repeatability covers text and blur as well as the
    // shapes.
    list.items.push_back({ui::TextItem{m.lines, style, {{1, 1}, m.size}, blue, {}}, {}, 1, {{Color::black(), 2, 1, 1}}});
    EXPECT_TRUE(ui::encodePNG(ui::rasterize(list, {}).value()).value() == ui::encodePNG(ui::rasterize(list, {}).value()).value());
    for (auto f : {ui::ImageFormat::svg, ui::ImageFormat::pdf}) {
        auto first = ui::renderVector(list, f, {}).value(), second = ui::renderVector(list, f, {}).value();
        EXPECT_FALSE(first.empty());
        EXPECT_TRUE(first == second) << (f == ui::ImageFormat::svg ? "svg" : "pdf");
    }
}

}  // namespace

namespace {

// The share of a Gaussian beyond x standard deviations, 0.5 × erfc(x/√2); this is the coverage a
// blurred straight edge leaves at distance x.
double gaussianTail(double x) { return 0.5 * std::erfc(x / std::sqrt(2.0)); }

TEST(Shadow, BlurredCopyBeneathWithSigmaEqualToTheRadius) {
    // A half-transparent red square with a black shadow, radius 3 pt, drawn at scale 2 (σ = 6 px).
    auto square = fill(rectPath({{30, 30}, {40, 40}}), Color::sRGB(1, 0, 0, 0.5));
    square.shadows = {{Color::black(), 3, 0, 0}};
    auto r = ui::rasterize({{100, 100}, {square}}, {.scale = 2}).value();
    // Outside, along the middle row to the right of the square: 0.5 × Gaussian tail of the edge.
    for (int k = 0; k < 24; k += 2) {
        // The right edge is at 70 pt, that is, pixel 140, and pixel k's centre lies k + 0.5 px
        // beyond it. For k = 0 the tail at 0.083σ is about 0.467, so alpha is about 0.5 × 255 ×
        // 0.467 ≈ 60. The factor 0.5 is the square's alpha.
        const double expected = 0.5 * 255 * gaussianTail((k + 0.5) / 6.0);
        EXPECT_NEAR(pixel(r, 140 + k, 100).a, expected, 5) << k << " px from the edge";
    }
    // Inside: the shadow is not knocked out, so the square shows it through.
    auto inside = pixel(r, 100, 100);
    // The shadow's alpha of 0.5 under the square's 0.5 gives 0.75, about 191; red comes from the
    // square alone, 0.5 × 255.
    EXPECT_NEAR(inside.a, 255 * (0.5 + 0.5 * 0.5), 3);
    EXPECT_NEAR(inside.r, 255 * 0.5, 3);
}

TEST(Shadow, OffsetEachShadowAndOpacity) {
    auto bar = fill(rectPath({{10, 10}, {10, 10}}), red);
    // Radius 0.5 keeps the shadows nearly sharp. The bar covers device pixels 20..40, so pixel
    // (70, 30) lies in the right shadow and (30, 70) in the lower one.
    bar.shadows = {{Color::sRGB(0, 0, 1, 1), 0.5, 20, 0}, {Color::sRGB(0, 1, 0, 1), 0.5, 0, 20}};
    auto r = ui::rasterize({{50, 50}, {bar}}, {.scale = 2}).value();
    EXPECT_GT(pixel(r, 70, 30).b, 250) << "first shadow 20 pt to the right";
    EXPECT_GT(pixel(r, 30, 70).g, 250) << "second shadow 20 pt below";
    EXPECT_EQ(pixel(r, 70, 70).a, 0);
    // Opacity on the item weakens its shadows too.
    bar.opacity = 0.5;
    auto faded = ui::rasterize({{50, 50}, {bar}}, {.scale = 2}).value();
    // Opacity 0.5 halves the shadow's premultiplied blue to 128.
    EXPECT_NEAR(pixel(faded, 70, 30).b, 128, 2);
    // A shadow from outside the canvas still reaches in; nothing is drawn for a clear one.
    auto off = fill(rectPath({{-30, 10}, {25, 10}}), red);
    off.shadows = {{Color::black(), 4, 0, 0}, {Color::clear(), 4, 0, 0}};
    // The rect ends at x = -5 pt. Pixel (1, 30) is 5.5 pt, or 11 px, from that edge, about 1.4σ at
    // σ = 8 px, which leaves about 0.08 × 255 ≈ 21 of alpha. The clear shadow adds nothing.
    EXPECT_GT(pixel(ui::rasterize({{50, 50}, {off}}, {.scale = 2}).value(), 1, 30).a, 10);
}

TEST(Shadow, TextAndStrokesCastShadowsToo) {
    const ui::TextStyle style{ui::Font::system(16, ui::FontWeight::heavy, ui::FontDesign::monospaced), 0, false};
    auto m = ui::defaultTextMeasurer().measure("OK", style, std::nullopt, std::nullopt);
    ui::DisplayItem text{ui::TextItem{m.lines, style, {{5, 5}, m.size}, Color::white(), {}}, {}, 1, {{Color::black(), 0.1, 0, 20}}};
    auto line = stroke(linePath({5, 40}, {40, 40}), red, {.lineWidth = 2});
    line.shadows = {{Color::black(), 0.1, 0, 5}};
    auto r = ui::rasterize({{50, 60}, {text, line}}, {.scale = 1}).value();
    int darkInk = 0;
    // This window of rows 25..44 by columns 0..29 takes in the glyph shadow; r < 30 excludes the
    // white glyphs and keeps only dark, mostly opaque pixels.
    for (int y = 25; y < 45; ++y)
        for (int x = 0; x < 30; ++x) darkInk += pixel(r, x, y).a > 128 && pixel(r, x, y).r < 30;
    EXPECT_GT(darkInk, 20) << "the glyphs' shadow lies 20 pt below them";
    // The line at y = 40 casts its shadow 5 pt lower, so pixel (20, 45) must be dark and opaque.
    EXPECT_GT(pixel(r, 20, 45).a, 200);
    EXPECT_LT(pixel(r, 20, 45).r, 30);
}

}  // namespace

namespace {

TEST(Render, ThreadsShareTheTextEngineSafely) {
    // Measuring and drawing text from several threads gives what one thread gives.
    const ui::TextStyle style{ui::Font::system(11, ui::FontWeight::medium, ui::FontDesign::monospaced), 1, false};
    // Each index yields different text, measured with a width of 90 and a line limit of 1, so each
    // thread's expected image is distinct.
    auto scene = [&](int i) {
        const std::string text = "THREAD " + std::to_string(i) + " \u25B2 42%";
        auto m = ui::defaultTextMeasurer().measure(text, style, 90.0, 1);
        return ui::DisplayList{{100, 20}, {{ui::TextItem{m.lines, style, {{2, 2}, m.size}, Color::white(), {}}, {}, 1, {{Color::black(), 1, 1, 1}}}}};
    };
    std::vector<std::string> expected;
    // The reference images are produced on this thread before any other thread starts.
    for (int i = 0; i < 4; ++i) expected.push_back(ui::encodePNG(ui::rasterize(scene(i), {}).value()).value());
    std::vector<std::string> got(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Each thread renders its scene five times, alongside the others, and keeps the last
            // bytes for comparison.
            for (int k = 0; k < 5; ++k) got[static_cast<std::size_t>(i)] = ui::encodePNG(ui::rasterize(scene(i), {}).value()).value();
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(got[static_cast<std::size_t>(i)] == expected[static_cast<std::size_t>(i)]) << i;
}

}  // namespace
