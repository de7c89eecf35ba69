// The shared test tools themselves: a comparer that lets everything pass, or a temporary folder
// that two tests share, would quietly weaken every test that uses them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/Golden.hpp"
#include "tests/support/TempDir.hpp"

namespace orvax::test {
namespace {

namespace fs = std::filesystem;

// Builds a width by height image with every pixel set to `rgba`, appending four bytes per pixel in
// row order.
Image filled(int width, int height, std::array<std::uint8_t, 4> rgba) {
    Image image{width, height, {}};
    for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), rgba.begin(), rgba.end());
    return image;
}

// Points at the red byte of pixel (x, y); index [1] is green, [2] blue, [3] alpha. No bounds
// check.
std::uint8_t* at(Image& image, int x, int y) { return &image.rgba[static_cast<std::size_t>(y * image.width + x) * 4]; }

// Comparisons, not the regeneration a developer may have switched on for the whole run.
class Comparer : public testing::Test {
protected:
    // Clears ORVAX_UPDATE_GOLDENS so matchesReference compares instead of rewriting the reference
    // files; the earlier value is kept so TearDown can restore it.
    void SetUp() override {
        if (const char* v = std::getenv("ORVAX_UPDATE_GOLDENS")) saved = v;
        unsetenv("ORVAX_UPDATE_GOLDENS");
    }
    // Restores the variable exactly as it was, unset if it was unset, including after a test set
    // it itself.
    void TearDown() override {
        if (saved) setenv("ORVAX_UPDATE_GOLDENS", saved->c_str(), 1);
        else unsetenv("ORVAX_UPDATE_GOLDENS");
    }
    std::optional<std::string> saved;
    // Each test gets its own folder, so reference and failure files never collide with other tests
    // running at the same time.
    TempDir dir;
};

TEST_F(Comparer, PremultipliedChannelsWithAStrayPixelBudget) {
    // 100 x 100 pixels: a budget of 2 pixels beyond the channel tolerance of 3.
    const Image reference = filled(100, 100, {40, 120, 200, 255});
    const fs::path referenceFile = dir.write("scene.png", encodePNG(reference));
    struct Case {
        const char* name;
        std::function<void(Image&)> edit;
        bool passes;
    };
    // The budget is 10000 pixels / 5000 = 2 pixels. Adding 3 to green everywhere stays within the
    // channel tolerance. Two pixels zeroed use up the budget exactly, while three pixels 4 off go
    // one over it. Alpha 128 fails because premultiplied channels change too, for example blue 200
    // falls to about 100.
    const Case cases[] = {
        {"identical", [](Image&) {}, true},
        {"every pixel 3 off", [](Image& i) { for (std::size_t p = 0; p < i.rgba.size(); p += 4) i.rgba[p + 1] += 3; }, true},
        {"two pixels far off", [](Image& i) { at(i, 5, 5)[0] = at(i, 99, 99)[2] = 0; }, true},
        {"three pixels 4 off", [](Image& i) { at(i, 0, 0)[0] += 4; at(i, 1, 0)[1] += 4; at(i, 2, 0)[2] -= 4; }, false},
        {"every pixel translucent", [](Image& i) { for (std::size_t p = 3; p < i.rgba.size(); p += 4) i.rgba[p] = 128; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image actual = reference;
        c.edit(actual);
        // Each case writes into its own failure folder, so a diff image left by one case cannot
        // satisfy the check for another.
        const fs::path failures = dir / c.name;
        EXPECT_EQ(static_cast<bool>(matchesReference(encodePNG(actual), referenceFile, failures)), c.passes);
        // A diff image is written only on a mismatch, so its presence must match the outcome in
        // both directions.
        EXPECT_EQ(fs::exists(failures / "scene-diff.png"), !c.passes);
    }

    // Colour under zero alpha is invisible, whatever it is.
    const Image clear = filled(10, 10, {255, 0, 0, 0});
    const fs::path clearFile = dir.write("clear.png", encodePNG(clear));
    // Premultiplied, every channel of a zero-alpha pixel is zero, so red and green under alpha 0
    // compare as identical.
    EXPECT_TRUE(matchesReference(encodePNG(filled(10, 10, {0, 255, 90, 0})), clearFile, dir / "clear"));
}

TEST_F(Comparer, AMismatchLeavesExpectedActualAndDiffImages) {
    const Image reference = filled(20, 10, {90, 90, 90, 255});
    Image actual = reference;
    at(actual, 3, 4)[0] = 250;
    const std::string referencePNG = encodePNG(reference), actualPNG = encodePNG(actual);
    const fs::path failures = dir / "failures";
    // With one stray pixel allowed per million, this 200-pixel image allows none, so the single
    // changed pixel fails and is reported.
    const auto result = matchesReference(actualPNG, dir.write("panel.png", referencePNG), failures, {.pixelsPerStray = 1'000'000});
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("1 pixels differ"), std::string::npos) << result.message();
    EXPECT_EQ(readFile(failures / "panel-expected.png"), referencePNG);
    EXPECT_EQ(readFile(failures / "panel-actual.png"), actualPNG);
    auto diff = decodePNG(readFile(failures / "panel-diff.png"));
    ASSERT_TRUE(diff);
    ASSERT_EQ(diff->width, 20);
    ASSERT_EQ(diff->height, 10);
    // At the changed pixel the diff shows strong red with no green; elsewhere red equals green,
    // the grey of the dimmed reference.
    EXPECT_GT(at(*diff, 3, 4)[0], 200);
    EXPECT_EQ(at(*diff, 3, 4)[1], 0);
    EXPECT_EQ(at(*diff, 0, 0)[0], at(*diff, 0, 0)[1]);  // grey where nothing differs
}

TEST_F(Comparer, MissingReferencesAndOtherSizesFailUnlessRegenerating) {
    const std::string png = encodePNG(filled(21, 10, {1, 2, 3, 255}));
    // A missing reference still saves the actual image for inspection, but no expected image,
    // since there is none to copy.
    const auto missing = matchesReference(png, dir / "absent.png", dir / "a");
    ASSERT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("ORVAX_UPDATE_GOLDENS=1"), std::string::npos);
    EXPECT_EQ(readFile(dir / "a" / "absent-actual.png"), png);
    EXPECT_FALSE(fs::exists(dir / "a" / "absent-expected.png"));

    // The actual image is one column wider than the reference. A size mismatch fails with both
    // sizes in the message and writes no diff, because pixels cannot be paired.
    const auto resized = matchesReference(png, dir.write("small.png", encodePNG(filled(20, 10, {1, 2, 3, 255}))), dir / "b");
    ASSERT_FALSE(resized);
    EXPECT_NE(std::string(resized.message()).find("size 21x10 instead of 20x10"), std::string::npos) << resized.message();
    EXPECT_FALSE(fs::exists(dir / "b" / "small-diff.png"));

    // When regenerating, the reference is written even into a folder that does not exist yet, the
    // call passes, and nothing goes to the failure folder.
    setenv("ORVAX_UPDATE_GOLDENS", "1", 1);
    EXPECT_TRUE(matchesReference(png, dir / "new" / "absent.png", dir / "c"));
    EXPECT_EQ(readFile(dir / "new" / "absent.png"), png);
    EXPECT_FALSE(fs::exists(dir / "c"));
}

TEST(TempDir, FreshForEachUseUnderTmpdirAndGoneAfterwards) {
    // Created before TMPDIR is changed, so it lives under the original temporary folder; it then
    // serves as the parent for x and y.
    const TempDir outer;
    const char* before = std::getenv("TMPDIR");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("TMPDIR", outer.path().c_str(), 1);
    fs::path a, b;
    {
        const TempDir x, y;
        a = x.path();
        b = y.path();
        EXPECT_NE(a, b);
        EXPECT_EQ(a.parent_path(), outer.path());
        EXPECT_TRUE(fs::is_directory(a));
        // The folder name carries the Suite.Name label of the running test, so someone looking
        // while it runs can tell which test owns it.
        EXPECT_NE(a.filename().string().find("TempDir.FreshForEachUseUnderTmpdirAndGoneAfterwards"), std::string::npos) << a;
        // write must create the missing "sub" folder before the file can be read back.
        EXPECT_EQ(readFile(x.write("sub/file.txt", "bytes")), "bytes");
    }
    // TMPDIR is restored before the checks, so a failed check cannot leave it pointing at a folder
    // about to be removed.
    if (saved) setenv("TMPDIR", saved->c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
}

}  // namespace
}  // namespace orvax::test
