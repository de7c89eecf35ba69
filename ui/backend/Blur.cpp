#include "ui/backend/Blur.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui::backend {

std::array<int, 3> boxWidths(double sigma) {
    // Three boxes: wl (odd) for m of them, wl + 2 for the rest, matching variance 12σ²/3 each.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    wl = std::max(wl, 1);
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - 3.0 * wl * wl - 4.0 * 3 * wl - 3.0 * 3) / (-4.0 * wl - 4);
    const int m = std::clamp(static_cast<int>(std::lround(mIdeal)), 0, 3);
    std::array<int, 3> w{};
    for (int i = 0; i < 3; ++i) w[static_cast<std::size_t>(i)] = i < m ? wl : wu;
    return w;
}

namespace {

// One box pass along a line of n values with the given element step, from src into dst.
void boxLine(const float* src, float* dst, int n, int radius) {
    const float inv = 1.0f / static_cast<float>(2 * radius + 1);
    float sum = 0;
    for (int i = 0; i <= std::min(radius, n - 1); ++i) sum += src[i];
    for (int i = 0; i < n; ++i) {
        dst[i] = sum * inv;
        const int add = i + radius + 1, drop = i - radius;
        if (add < n) sum += src[add];
        if (drop >= 0) sum -= src[drop];
    }
}

}  // namespace

void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma) {
    if (!(sigma > 0) || width <= 0 || height <= 0) return;
    sigma = std::min(sigma, 4096.0);
    const auto boxes = boxWidths(sigma);
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<float> a(w * h), b(std::max(w, h));
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) a[y * w + x] = data[y * static_cast<std::size_t>(stride) + x];

    // Rows, three passes each, ping-ponging through one scratch row.
    for (std::size_t y = 0; y < h; ++y) {
        float* row = &a[y * w];
        for (int r : boxes) {
            boxLine(row, b.data(), width, r / 2);
            std::copy_n(b.data(), w, row);
        }
    }
    // Columns: a running sum per column over whole rows, so the inner loops run along memory.
    std::vector<float> out(w * h), sums(w);
    for (int pass = 0; pass < 3; ++pass) {
        const int radius = boxes[static_cast<std::size_t>(pass)] / 2;
        const float inv = 1.0f / static_cast<float>(2 * radius + 1);
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int y = 0; y <= std::min(radius, height - 1); ++y) {
            const float* row = &a[static_cast<std::size_t>(y) * w];
            for (std::size_t x = 0; x < w; ++x) sums[x] += row[x];
        }
        for (int y = 0; y < height; ++y) {
            float* dst = &out[static_cast<std::size_t>(y) * w];
            for (std::size_t x = 0; x < w; ++x) dst[x] = sums[x] * inv;
            const int add = y + radius + 1, drop = y - radius;
            if (add < height) {
                const float* row = &a[static_cast<std::size_t>(add) * w];
                for (std::size_t x = 0; x < w; ++x) sums[x] += row[x];
            }
            if (drop >= 0) {
                const float* row = &a[static_cast<std::size_t>(drop) * w];
                for (std::size_t x = 0; x < w; ++x) sums[x] -= row[x];
            }
        }
        a.swap(out);
    }
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            data[y * static_cast<std::size_t>(stride) + x] =
                static_cast<std::uint8_t>(std::clamp(a[y * w + x] + 0.5f, 0.0f, 255.0f));
}

}  // namespace ui::backend
