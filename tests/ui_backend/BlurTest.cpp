/*
 * Checks the backend's alpha-mask blur against a Gaussian computed directly in doubles. Masks are
 * blurred in place by blurAlpha over a range of sigmas and compared with exactGaussian pixel by
 * pixel. Other cases cover a mask narrower than the kernel with padded rows, the variance of the
 * three boxes that boxForSigma gives, and sigma values that must leave the mask unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/backend/Blur.hpp"

namespace {

using Image = std::vector<std::uint8_t>;

// Exact separable Gaussian with zero outside the image, rounded to bytes.
Image exactGaussian(const Image& src, int w, int h, double sigma) {
    // The kernel reaches 6 sigma each way, past which weights are negligible at byte precision;
    // sigma 0.3 gives r = ceil(1.8) = 2, a 5-tap kernel.
    const int r = static_cast<int>(std::ceil(6 * sigma));
    std::vector<double> k(static_cast<std::size_t>(2 * r + 1));
    double total = 0;
    for (int i = -r; i <= r; ++i) total += k[static_cast<std::size_t>(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
    // Normalised over the whole kernel, so near a border the taps that fall outside are simply
    // lost and edges darken, matching zero outside the image.
    for (auto& v : k) v /= total;
    std::vector<double> tmp(src.size()), out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -r; i <= r; ++i)
                if (x + i >= 0 && x + i < w) s += k[static_cast<std::size_t>(i + r)] * src[static_cast<std::size_t>(y * w + x + i)];
            tmp[static_cast<std::size_t>(y * w + x)] = s;
        }
    // The vertical pass reads the horizontal result, so the two passes together form the 2-D
    // separable blur.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -r; i <= r; ++i)
                if (y + i >= 0 && y + i < h) s += k[static_cast<std::size_t>(i + r)] * tmp[static_cast<std::size_t>((y + i) * w + x)];
            out[static_cast<std::size_t>(y * w + x)] = s;
        }
    Image result(src.size());
    // Clamped before rounding so that values drifting slightly outside 0..255 still map to a valid
    // byte.
    for (std::size_t i = 0; i < out.size(); ++i) result[i] = static_cast<std::uint8_t>(std::lround(std::clamp(out[i], 0.0, 255.0)));
    return result;
}

// A filled rectangle, a one-pixel line and a half-alpha dot: hard edges, thin features, corners.
Image testMask(int w, int h) {
    Image m(static_cast<std::size_t>(w * h), 0);
    auto set = [&](int x, int y, std::uint8_t v) { m[static_cast<std::size_t>(y * w + x)] = v; };
    for (int y = h / 4; y < h / 2; ++y)
        for (int x = w / 5; x < w / 2; ++x) set(x, y, 255);
    for (int x = w / 8; x < w - w / 8; ++x) set(x, 3 * h / 4, 255);
    for (int y = h / 8; y < h / 8 + 3; ++y)
        for (int x = 3 * w / 4; x < 3 * w / 4 + 3; ++x) set(x, y, 128);
    return m;
}

TEST(Blur, StaysWithinFiveLevelsOfAnExactGaussian) {
    struct Case {
        double sigma;
        int width, height;
    };
    // Image sizes grow with sigma so the blurred features do not merge into one another or the
    // border.
    const Case cases[] = {{0.3, 30, 20}, {0.75, 40, 30}, {1.4, 50, 40}, {1.5, 60, 40}, {2, 80, 60}, {3, 120, 90}, {6, 160, 120}, {10, 200, 160}, {16, 300, 220}, {24, 400, 300}};
    for (const auto& c : cases) {
        Image src = testMask(c.width, c.height), blurred = src;
        ui::backend::blurAlpha(blurred.data(), c.width, c.height, c.width, c.sigma);
        Image exact = exactGaussian(src, c.width, c.height, c.sigma);
        int worst = 0;
        // Only the single worst pixel matters: every byte must be within five levels of the exact
        // result.
        for (std::size_t i = 0; i < src.size(); ++i) worst = std::max(worst, std::abs(int(blurred[i]) - int(exact[i])));
        EXPECT_LE(worst, 5) << "sigma " << c.sigma;
    }
}

TEST(Blur, MaskNarrowerThanTheKernelAndPaddedRows) {
    // A 5 × 7 mask blurred with sigma 10: the box is wider than the image, and the stride is
    // larger than the width (bytes past the width must stay untouched).
    const int w = 5, h = 7, stride = 8;
    // Padding bytes are set to 0xAB so that any write past the width shows up as a changed value.
    Image padded(static_cast<std::size_t>(stride * h), 0xAB), src(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            padded[static_cast<std::size_t>(y * stride + x)] = src[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>((x + y) % 2 ? 255 : 0);
    ui::backend::blurAlpha(padded.data(), w, h, stride, 10);
    Image exact = exactGaussian(src, w, h, 10);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            EXPECT_NEAR(padded[static_cast<std::size_t>(y * stride + x)], exact[static_cast<std::size_t>(y * w + x)], 5);
        for (int x = w; x < stride; ++x) EXPECT_EQ(padded[static_cast<std::size_t>(y * stride + x)], 0xAB);
    }
}

TEST(Blur, ThreeBoxesCarryTheGaussianVariance) {
    for (double sigma : {0.4, 1.0, 2.0, 3.7, 8.0, 16.0, 50.0}) {
        const auto box = ui::backend::boxForSigma(sigma);
        // The box edge is a fractional weight in [0, 1).
        EXPECT_GE(box.edge, 0);
        EXPECT_LT(box.edge, 1);
        // Variances of independent passes add, so three identical boxes must together give sigma
        // squared, checked to a tolerance relative to that value.
        EXPECT_NEAR(3 * box.variance(), sigma * sigma, 1e-9 * sigma * sigma) << sigma;
    }
}

TEST(Blur, NonPositiveSigmaLeavesTheMaskAlone) {
    Image m = testMask(20, 20), copy = m;
    // NaN is covered along with zero and a negative value.
    for (double s : {0.0, -1.0, std::nan("")}) {
        ui::backend::blurAlpha(m.data(), 20, 20, 20, s);
        EXPECT_EQ(m, copy);
    }
    // Passes only if a null mask of zero size does not crash.
    ui::backend::blurAlpha(nullptr, 0, 0, 0, 3);  // empty mask: nothing to do
}

}  // namespace
