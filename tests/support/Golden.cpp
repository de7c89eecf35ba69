/*
 * Compares rendered PNGs with stored reference images for tests. decodePNG and encodePNG convert
 * between PNG bytes and packed RGBA through libpng's simplified API. matchesReference decodes both
 * images and compares premultiplied channels pixel by pixel, counting pixels beyond the channel
 * tolerance against a budget. On failure it writes the actual, expected and diff images to a
 * failure directory. With ORVAX_UPDATE_GOLDENS=1 it rewrites the reference instead of comparing,
 * and matchesGolden finds references under ORVAX_GOLDEN_DIR and puts failures beside the test
 * program.
 */
#include "tests/support/Golden.hpp"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/TempDir.hpp"

namespace orvax::test {

namespace fs = std::filesystem;

std::optional<Image> decodePNG(std::string_view png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
    // Setting RGBA after the header is read makes libpng convert whatever format the file stores.
    image.format = PNG_FORMAT_RGBA;
    Image out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    // For RGBA, PNG_IMAGE_SIZE is width × height × 4 bytes, and the row stride of 0 below means
    // packed rows.
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

std::string encodePNG(const Image& img) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.width);
    image.height = static_cast<png_uint_32>(img.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call passes no buffer and only measures the size, and the second fills the buffer;
    // a failure in either returns "".
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, img.rgba.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, img.rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

namespace {

// Channels compared premultiplied, as they show over black: a faint edge pixel whose colour
// drifts is no failure.
int premultiplied(const Image& image, std::size_t at, int channel) {
    const int alpha = image.rgba[at + 3];
    // Rounded premultiplication: value 200 at alpha 128 gives (25600 + 127) / 255 = 100, and alpha
    // itself is compared unscaled.
    return channel == 3 ? alpha : (image.rgba[at + static_cast<std::size_t>(channel)] * alpha + 127) / 255;
}

// The folder of the running test program: the test's build directory.
fs::path programFailureDir() {
    std::error_code ec;
    // If /proc/self/exe cannot be read, the current directory is used instead.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::current_path() : exe.parent_path()) / "golden-failures";
}

}  // namespace

::testing::AssertionResult matchesGolden(std::string_view png, std::string_view reference, GoldenTolerance tolerance) {
    return matchesReference(png, fs::path(ORVAX_GOLDEN_DIR) / (std::string(reference) + ".png"), programFailureDir(), tolerance);
}

::testing::AssertionResult matchesReference(std::string_view png, const fs::path& reference, const fs::path& failureDir,
                                            GoldenTolerance tolerance) {
    // Update mode succeeds without comparing, even when the rendered PNG would not decode.
    if (const char* update = std::getenv("ORVAX_UPDATE_GOLDENS"); update && std::string_view(update) == "1") {
        writeFile(reference, png);
        std::printf("rewrote %s\n", reference.c_str());
        return ::testing::AssertionSuccess();
    }
    const std::string name = reference.stem().string();
    const std::string stored = readFile(reference);
    // The actual image is always written, the expected one only when a reference was read, and a
    // diff only for pixel mismatches.
    const auto fail = [&](const std::string& why, const std::optional<Image>& diff) {
        writeFile(failureDir / (name + "-actual.png"), png);
        if (!stored.empty()) writeFile(failureDir / (name + "-expected.png"), stored);
        if (diff) writeFile(failureDir / (name + "-diff.png"), encodePNG(*diff));
        return ::testing::AssertionFailure() << name << ": " << why << "; images in " << failureDir.string();
    };

    const auto actual = decodePNG(png);
    if (!actual) return fail("the rendered PNG does not decode", std::nullopt);
    // An empty read of the reference counts as having no reference.
    if (stored.empty()) return fail("no reference " + reference.string() + "; run with ORVAX_UPDATE_GOLDENS=1", std::nullopt);
    const auto expected = decodePNG(stored);
    if (!expected) return fail("the reference does not decode", std::nullopt);
    if (expected->width != actual->width || expected->height != actual->height)
        return fail("size " + std::to_string(actual->width) + "x" + std::to_string(actual->height) + " instead of " +
                        std::to_string(expected->width) + "x" + std::to_string(expected->height),
                    std::nullopt);

    Image diff{actual->width, actual->height, std::vector<std::uint8_t>(actual->rgba.size())};
    std::size_t over = 0;
    int worst = 0;
    for (std::size_t i = 0; i < actual->rgba.size(); i += 4) {
        int pixelWorst = 0;
        for (int c = 0; c < 4; ++c)
            pixelWorst = std::max(pixelWorst, std::abs(premultiplied(*actual, i, c) - premultiplied(*expected, i, c)));
        worst = std::max(worst, pixelWorst);
        over += pixelWorst > tolerance.channel;
        // The channel sum divided by 9 is a third of the average: a white reference pixel gives
        // 85.
        const auto grey = static_cast<std::uint8_t>((premultiplied(*expected, i, 0) + premultiplied(*expected, i, 1) +
                                                     premultiplied(*expected, i, 2)) / 9);
        // Failing pixels red, brighter the further off; the rest a dimmed grey copy of the reference.
        const bool off = pixelWorst > tolerance.channel;
        // Red starts at 96 and rises by 4 per step of difference, capped at 255: a worst
        // difference of 10 gives 136.
        diff.rgba[i] = off ? static_cast<std::uint8_t>(std::min(255, 96 + pixelWorst * 4)) : grey;
        diff.rgba[i + 1] = diff.rgba[i + 2] = off ? 0 : grey;
        diff.rgba[i + 3] = 255;
    }
    // One stray pixel is allowed per pixelsPerStray pixels, and the max(1, …) keeps a zero or
    // negative setting from dividing by zero. For example, 200×100 at 1000 allows 20 pixels.
    const std::size_t budget = static_cast<std::size_t>(actual->width) * static_cast<std::size_t>(actual->height) /
                               static_cast<std::size_t>(std::max(1, tolerance.pixelsPerStray));
    // A count equal to the budget still passes.
    if (over > budget)
        return fail(std::to_string(over) + " pixels differ by more than " + std::to_string(tolerance.channel) + " (worst " +
                        std::to_string(worst) + ", budget " + std::to_string(budget) + ")",
                    diff);
    return ::testing::AssertionSuccess();
}

}  // namespace orvax::test
