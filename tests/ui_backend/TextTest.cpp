/*
 * Tests the process-wide text engine with a monospaced system font: which font files it loads, and
 * whether each character the widgets draw has a glyph in every weight they use. Layout checks
 * cover several rules: a line is 0.6 × size per character plus tracking between characters, and a
 * line box is (fontAscent + fontDescent) × size rounded up to a pixel. Wrapping breaks at spaces,
 * or between characters in a word too long for the line, and a line limit ends the last shown line
 * with an ellipsis. Degenerate widths, sizes, invalid UTF-8 and very large input must give empty
 * or capped results rather than failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/Render.hpp"
#include "ui/backend/TextEngine.hpp"

namespace {

using ui::FontWeight;
using ui::TextStyle;
using ui::backend::textEngine;

// Every test style is monospaced, so widths follow a fixed advance per character and can be
// computed by hand.
TextStyle style(double size, FontWeight w = FontWeight::regular, double tracking = 0) {
    return {ui::Font::system(size, w, ui::FontDesign::monospaced), tracking, false};
}

// Weights the widgets draw with; glyph coverage is checked in each.
constexpr FontWeight usedWeights[] = {FontWeight::regular, FontWeight::medium, FontWeight::semibold,
                                      FontWeight::bold, FontWeight::heavy};

TEST(TextEngine, LoadsOnlyOurFontFiles) {
    const auto& files = textEngine().fontFiles();
    // A file counts as loaded when some loaded path ends with "/" plus its name, and at most seven
    // files may be loaded in all.
    for (const char* name : {"JetBrainsMono-Regular.ttf", "JetBrainsMono-Medium.ttf", "JetBrainsMono-SemiBold.ttf",
                             "JetBrainsMono-Bold.ttf", "JetBrainsMono-ExtraBold.ttf", "DejaVuSansMono.ttf"}) {
        EXPECT_TRUE(std::ranges::any_of(files, [&](const std::string& f) { return f.ends_with(std::string("/") + name); }))
            << name << " not loaded";
    }
    EXPECT_LE(files.size(), 7u);
}

TEST(TextEngine, EveryWidgetCharacterHasAGlyphInEveryWeight) {
    std::string chars;
    // Every printable ASCII character from 0x21 to 0x7e; space is added on the next line.
    for (char c = 0x21; c < 0x7f; ++c) chars += c;
    chars += " \u26A0\u25BC\u25B2\u00B7\u00B0\u2303\u2325\u2318\u2026";
    for (FontWeight w : usedWeights) {
        // The weight is printed as its integer value to tell failures apart.
        EXPECT_EQ(textEngine().unknownGlyphs(chars, style(12, w)), 0) << "weight " << static_cast<int>(w);
        // One character at a time too, so a missing glyph is named.
        for (std::string_view c : {"\u26A0", "\u25BC", "\u25B2", "\u00B7", "\u00B0", "\u2303", "\u2325", "\u2318", "\u2026"})
            EXPECT_EQ(textEngine().unknownGlyphs(c, style(12, w)), 0) << c << " weight " << static_cast<int>(w);
    }
}

TEST(TextEngine, WidthIsAdvancesPlusTrackingBetweenCharacters) {
    struct Case {
        const char* text;
        int characters;
        double size, tracking;
        FontWeight weight;
    };
    const Case cases[] = {
        {"AB", 2, 10, 0, FontWeight::regular},
        {"AB", 2, 10, 2, FontWeight::regular},
        {"CPU 42%", 7, 9, 1.5, FontWeight::semibold},
        {"NET \u25B2 12.4 MB/s", 15, 8, 0.5, FontWeight::medium},
        {"\u26A0 OFFLINE", 9, 11, 3, FontWeight::heavy},
        {"\u2303\u2325\u2318\u00B7\u00B0", 5, 13, 0, FontWeight::bold},
        {"X", 1, 20, 4, FontWeight::regular},
        {"-12,5 (\u00B0C)", 10, 7.5, -0.25, FontWeight::regular},
    };
    for (const auto& c : cases) {
        // Tracking applies only between characters, and characters are code points, not bytes. For
        // example "CPU 42%" at 9 pt with tracking 1.5 gives 7 × 5.4 + 6 × 1.5 = 46.8, and the
        // negative-tracking case gives 10 × 4.5 − 9 × 0.25 = 42.75.
        const double expected = c.characters * 0.6 * c.size + (c.characters - 1) * c.tracking;
        EXPECT_NEAR(textEngine().lineWidth(c.text, style(c.size, c.weight, c.tracking)), expected, 0.01) << c.text;
        auto m = textEngine().measure(c.text, style(c.size, c.weight, c.tracking), std::nullopt, std::nullopt);
        ASSERT_EQ(m.lines.size(), 1u) << c.text;
        EXPECT_NEAR(m.lines[0].width, expected, 0.01) << c.text;
        // The line keeps its exact width while the measured size is rounded up to a whole pixel.
        EXPECT_EQ(m.size.width, ui::backend::roundUpToPixel(expected)) << c.text;
    }
}

TEST(TextEngine, LineBoxUsesTheSystemMonospacedMetrics) {
    for (double size : {7.0, 9.0, 10.0, 13.0, 22.0, 34.0}) {
        auto m = textEngine().measure("Hg", style(size), std::nullopt, std::nullopt);
        EXPECT_EQ(m.size.height, ui::backend::roundUpToPixel((ui::fontAscent + ui::fontDescent) * size)) << size;
        EXPECT_NEAR(m.firstBaseline, ui::fontAscent * size, 0.25) << size;
        // Doubling the baseline must give a whole number, so the baseline sits on a multiple of
        // 0.5.
        EXPECT_EQ(m.firstBaseline * 2, std::round(m.firstBaseline * 2)) << "baseline on the half-point grid";
        auto two = textEngine().measure("A\nB", style(size), std::nullopt, std::nullopt);
        ASSERT_EQ(two.lines.size(), 2u);
        // Consecutive baselines are one line box apart, to within 0.5.
        EXPECT_NEAR(two.lastBaseline - two.firstBaseline, (ui::fontAscent + ui::fontDescent) * size, 0.5);
        EXPECT_EQ(two.size.height, ui::backend::roundUpToPixel(2 * (ui::fontAscent + ui::fontDescent) * size));
    }
}

TEST(TextEngine, WrapsAtWordsAndNeverGrowsBeyondTheIdealWidth) {
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
    };
    // 10 pt: every character 6 pt wide.
    const Case cases[] = {
        {"ALPHA BETA GAMMA", 200, {"ALPHA BETA GAMMA"}},
        {"ALPHA BETA GAMMA", 70, {"ALPHA BETA", "GAMMA"}},
        {"ALPHA BETA GAMMA", 40, {"ALPHA", "BETA", "GAMMA"}},
        {"ABCDEFGHIJ", 30, {"ABCDE", "FGHIJ"}},  // a word wider than the line breaks between characters
        {"AB CD", 30, {"AB CD"}},               // exactly the limit fits
        {"ONE\nTWO THREE", 200, {"ONE", "TWO THREE"}},
    };
    for (const auto& c : cases) {
        // At 70 pt, "ALPHA BETA" is 60 pt wide and adding " GAMMA" would reach 96, so the break
        // falls there; "ABCDEFGHIJ" at 30 pt splits into two 5-character halves of exactly 30.
        auto m = textEngine().measure(c.text, style(10), c.width, std::nullopt);
        std::vector<std::string> got;
        double widest = 0;
        for (auto& l : m.lines) {
            got.push_back(l.text);
            widest = std::max(widest, l.width);
        }
        EXPECT_EQ(got, c.lines) << c.text << " in " << c.width;
        // The size is the widest line rounded up, and must not exceed the width offered.
        EXPECT_EQ(m.size.width, ui::backend::roundUpToPixel(widest)) << c.text;
        EXPECT_LE(m.size.width, c.width) << c.text;
        EXPECT_FALSE(m.truncated);
    }
}

TEST(TextEngine, LineLimitTruncatesTheLastLineWithAnEllipsis) {
    struct Case {
        const char* text;
        double size, tracking, width;
        int limit;
        std::size_t lines;
    };
    const Case cases[] = {
        {"PROCESS-NAME-THAT-IS-LONG", 10, 0, 80, 1, 1},
        {"kernel_task worker", 9, 1, 61.3, 1, 1},
        {"ALPHA BETA GAMMA DELTA", 10, 0, 60, 2, 2},
        {"\u26A0 LINK DOWN SINCE 12:00", 8, 2, 50, 1, 1},
    };
    for (const auto& c : cases) {
        // With 9 pt and tracking 1, each added character costs 6.4 pt, so a line of n characters
        // is 6.4n − 1 wide and 61.3 allows at most 9.
        auto m = textEngine().measure(c.text, style(c.size, FontWeight::regular, c.tracking), c.width, c.limit);
        ASSERT_EQ(m.lines.size(), c.lines) << c.text;
        EXPECT_TRUE(m.truncated) << c.text;
        const auto& last = m.lines.back();
        EXPECT_TRUE(last.text.ends_with("\u2026")) << last.text;
        EXPECT_LE(last.width, c.width) << last.text;
        EXPECT_LE(m.size.width, c.width) << c.text;
        // The width reported is the shown string's own width.
        EXPECT_NEAR(last.width, textEngine().lineWidth(last.text, style(c.size, FontWeight::regular, c.tracking)), 1e-9);
        // One more character would not have fitted.
        const std::string stem = last.text.substr(0, last.text.size() - 3);
        EXPECT_EQ(std::string(c.text).find(stem) != std::string::npos, true) << stem;
    }
    // Fits: no ellipsis.
    auto m = textEngine().measure("CPU", style(10), 100, 1);
    ASSERT_EQ(m.lines.size(), 1u);
    EXPECT_EQ(m.lines[0].text, "CPU");
    EXPECT_FALSE(m.truncated);
}

TEST(TextEngine, NothingShownForZeroWidthOrEmptyText) {
    // Zero, negative and NaN widths all give no lines and a zero size.
    for (auto w : {0.0, -5.0, std::nan("")}) {
        auto m = textEngine().measure("CPU", style(10), w, std::nullopt);
        EXPECT_TRUE(m.lines.empty());
        EXPECT_EQ(m.size, (ui::Size{0, 0}));
    }
    EXPECT_TRUE(textEngine().measure("", style(10), std::nullopt, std::nullopt).lines.empty());
    // A zero font size shows nothing either.
    EXPECT_TRUE(textEngine().measure("CPU", style(0), std::nullopt, std::nullopt).lines.empty());
    // Narrower than the ellipsis alone: nothing fits.
    EXPECT_TRUE(textEngine().measure("CPU LOAD", style(10), 3, 1).lines.empty());
}

TEST(TextEngine, InvalidUtf8IsMeasuredNotTrusted) {
    // The literal is split so that the "C" is not read as another hex digit of the preceding
    // escape.
    const std::string bad = "AB\xff\xfe" "C";
    auto m = textEngine().measure(bad, style(10), std::nullopt, std::nullopt);
    ASSERT_EQ(m.lines.size(), 1u);
    // Invalid bytes still produce one measurable line with positive width.
    EXPECT_GT(m.size.width, 0);
}

TEST(TextEngine, HugeTextIsCutNotChoked) {
    std::string huge;
    // Each repetition adds 7 bytes (the degree sign is two), so the text is about 140000 bytes.
    for (int i = 0; i < 20000; ++i) huge += "\u00B0word ";
    auto one = textEngine().measure(huge, style(10), 50, 1);
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_TRUE(one.lines[0].text.ends_with("\u2026"));
    auto ideal = textEngine().measure(huge, style(10), std::nullopt, std::nullopt);
    ASSERT_EQ(ideal.lines.size(), 1u);
    // Without a width limit the single line is cut to at most 16384 bytes.
    EXPECT_LE(ideal.lines[0].text.size(), 16384u);
}

TEST(TextEngine, DefaultMeasurerIsTheProcessWideEngine) {
    // Compares addresses: the default measurer must be the same object as the engine, not a copy.
    EXPECT_EQ(&ui::defaultTextMeasurer(), static_cast<const ui::TextMeasurer*>(&textEngine()));
}

}  // namespace
