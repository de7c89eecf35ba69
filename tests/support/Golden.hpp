#pragma once
// The one golden-image comparer. References live in tests/golden/ as PNG files. A mismatch
// writes NAME-expected.png, NAME-actual.png and NAME-diff.png (differences in red over a dimmed
// copy of the reference) into golden-failures/ beside the test program; ORVAX_UPDATE_GOLDENS=1
// rewrites the references instead of comparing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvax::test {

// Decoded pixels, straight (not premultiplied) RGBA, rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

std::optional<Image> decodePNG(std::string_view png);
std::string encodePNG(const Image& image);

struct GoldenTolerance {
    int channel = 3;  // the largest difference of a premultiplied channel that passes
    // One pixel in this many may differ more (antialiasing of a glyph edge after a library update).
    int pixelsPerStray = 5000;
};

// Compares a rendered PNG with tests/golden/`reference`.png (`reference` like "widget/small-online").
::testing::AssertionResult matchesGolden(std::string_view png, std::string_view reference, GoldenTolerance tolerance = {});

// The comparison itself, against any reference file, writing the images of a mismatch into
// `failureDir` under the reference's own name.
::testing::AssertionResult matchesReference(std::string_view png, const std::filesystem::path& reference,
                                            const std::filesystem::path& failureDir, GoldenTolerance tolerance = {});

}  // namespace orvax::test
