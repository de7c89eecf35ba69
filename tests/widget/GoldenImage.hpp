#pragma once
// Golden-image comparison for the whole-widget tests: PNGs decoded to straight RGBA and compared
// per channel with a small tolerance; on a mismatch the expected, actual and diff images are
// written into the build tree. ORVAX_UPDATE_GOLDENS=1 rewrites the reference instead.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace golden {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

inline std::optional<Image> decodePNG(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    Image out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

inline std::string encodePNG(const Image& img) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.width);
    image.height = static_cast<png_uint_32>(img.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, img.rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, img.rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

struct Verdict {
    bool ok = false;
    std::string message;
};

// Compares `actualPNG` with the reference at `reference`. `tolerance` is the largest difference
// allowed in any channel of a pixel; as in the toolkit's goldens, one pixel in 5000 may exceed it
// (antialiasing of a glyph edge after a library update).
inline Verdict compare(const std::string& actualPNG, const std::filesystem::path& reference,
                       const std::filesystem::path& outputDir, const std::string& name, int tolerance = 3) {
    if (const char* update = std::getenv("ORVAX_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        writeFile(reference, actualPNG);
        return {true, "reference rewritten: " + reference.string()};
    }
    const auto actual = decodePNG(actualPNG);
    if (!actual) return {false, "the rendered PNG does not decode"};
    const auto fail = [&](const std::string& why, const std::optional<Image>& diff) {
        writeFile(outputDir / (name + ".actual.png"), actualPNG);
        if (std::filesystem::exists(reference)) writeFile(outputDir / (name + ".expected.png"), readFile(reference));
        if (diff) writeFile(outputDir / (name + ".diff.png"), encodePNG(*diff));
        return Verdict{false, why + " (images in " + outputDir.string() + ")"};
    };
    if (!std::filesystem::exists(reference))
        return fail("no reference image " + reference.string() + "; run with ORVAX_UPDATE_GOLDENS=1", std::nullopt);
    const auto expected = decodePNG(readFile(reference));
    if (!expected) return fail("the reference does not decode", std::nullopt);
    if (expected->width != actual->width || expected->height != actual->height)
        return fail("size " + std::to_string(actual->width) + "x" + std::to_string(actual->height) + " instead of " +
                        std::to_string(expected->width) + "x" + std::to_string(expected->height),
                    std::nullopt);
    Image diff{actual->width, actual->height, std::vector<std::uint8_t>(actual->rgba.size())};
    int worst = 0;
    std::size_t off = 0;
    for (std::size_t i = 0; i < actual->rgba.size(); i += 4) {
        int pixelWorst = 0;
        for (int c = 0; c < 4; ++c)
            pixelWorst = std::max(pixelWorst, std::abs(int(actual->rgba[i + c]) - int(expected->rgba[i + c])));
        worst = std::max(worst, pixelWorst);
        if (pixelWorst > tolerance) ++off;
        // Differences shown bright red on black, others as a faint grey copy of the expected image.
        const std::uint8_t grey = static_cast<std::uint8_t>(expected->rgba[i + 1] / 4);
        diff.rgba[i] = pixelWorst > tolerance ? 255 : grey;
        diff.rgba[i + 1] = pixelWorst > tolerance ? 0 : grey;
        diff.rgba[i + 2] = pixelWorst > tolerance ? 0 : grey;
        diff.rgba[i + 3] = 255;
    }
    const std::size_t budget = static_cast<std::size_t>(actual->width) * actual->height / 5000;
    if (off > budget) return fail(std::to_string(off) + " pixels differ by more than " + std::to_string(tolerance) +
                             " (worst " + std::to_string(worst) + ", budget " + std::to_string(budget) + ")",
                         diff);
    return {true, {}};
}

}  // namespace golden
