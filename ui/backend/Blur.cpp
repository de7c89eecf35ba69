#include "ui/backend/Blur.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui::backend {

double ExtendedBox::variance() const {
    const double l = radius, n = 2 * l + 1 + 2 * edge;
    return ((2 * l + 1) * l * (l + 1) / 3 + 2 * edge * (l + 1) * (l + 1)) / n;
}

ExtendedBox boxForSigma(double sigma) {
    const double s2 = sigma * sigma / 3;  // each of three passes carries a third of the variance
    const int l = std::max(0, static_cast<int>(std::floor((std::sqrt(12 * s2 + 1) - 1) / 2)));
    const double lf = l;
    const double edge = (2 * lf + 1) * (lf * (lf + 1) / 3 - s2) / (2 * (s2 - (lf + 1) * (lf + 1)));
    return {l, std::clamp(edge, 0.0, 1.0)};
}

namespace {

// One pass along a line of n values, src to dst. Both buffers carry radius + 1 zeros before
// index 0 and after index n - 1, so the loop needs no bounds checks.
void boxLine(const float* src, float* dst, int n, const ExtendedBox& box) {
    const int l = box.radius;
    const auto a = static_cast<float>(box.edge);
    const float inv = 1.0f / static_cast<float>(2 * l + 1 + 2 * box.edge);
    float sum = 0;
    for (int i = -l; i <= l; ++i) sum += src[i];
    for (int i = 0; i < n; ++i) {
        dst[i] = (sum + a * (src[i - l - 1] + src[i + l + 1])) * inv;
        sum += src[i + l + 1] - src[i - l];
    }
}

// Small kernels: a sampled Gaussian is as cheap as the boxes and exact, where boxes are coarse.
void gaussianSmall(std::uint8_t* data, int width, int height, int stride, double sigma) {
    const int r = static_cast<int>(std::ceil(4 * sigma));
    std::vector<float> k(static_cast<std::size_t>(2 * r + 1));
    double total = 0;
    for (int i = -r; i <= r; ++i) total += k[static_cast<std::size_t>(i + r)] = static_cast<float>(std::exp(-i * i / (2 * sigma * sigma)));
    for (auto& v : k) v = static_cast<float>(v / total);
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<float> tmp(w * h, 0.0f);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        float* dst = &tmp[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < width; ++x) {
            float s = 0;
            for (int i = std::max(-r, -x); i <= std::min(r, width - 1 - x); ++i) s += k[static_cast<std::size_t>(i + r)] * src[x + i];
            dst[x] = s;
        }
    }
    std::vector<float> acc(w);
    for (int y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int i = std::max(-r, -y); i <= std::min(r, height - 1 - y); ++i) {
            const float kv = k[static_cast<std::size_t>(i + r)];
            const float* src = &tmp[static_cast<std::size_t>(y + i) * w];
            for (std::size_t x = 0; x < w; ++x) acc[x] += kv * src[x];
        }
        std::uint8_t* dst = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (std::size_t x = 0; x < w; ++x) dst[x] = static_cast<std::uint8_t>(std::clamp(acc[x] + 0.5f, 0.0f, 255.0f));
    }
}

constexpr double smallSigma = 1.5;

}  // namespace

void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma) {
    if (!(sigma > 0) || width <= 0 || height <= 0 || !data) return;
    if (sigma < smallSigma) {
        gaussianSmall(data, width, height, stride, sigma);
        return;
    }
    const ExtendedBox box = boxForSigma(std::min(sigma, 1024.0));
    // Three passes reach 3 (radius + 1) pixels; working on lines padded by that much keeps what
    // spills outside after one pass for the next, so the result equals blurring an unbounded
    // zero-padded image.
    const int pad = 3 * (box.radius + 1);
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const auto p = static_cast<std::size_t>(pad);

    const auto guard = static_cast<std::size_t>(box.radius + 1);  // zeros that keep lookups in range
    std::vector<float> rows(w * h);
    {
        const int n = width + 2 * pad;
        std::vector<float> line(static_cast<std::size_t>(n) + 2 * guard), scratch(line.size(), 0.0f);
        float* lp = line.data() + guard;
        float* sp = scratch.data() + guard;
        for (std::size_t y = 0; y < h; ++y) {
            std::fill(line.begin(), line.end(), 0.0f);
            const std::uint8_t* src = data + y * static_cast<std::size_t>(stride);
            for (std::size_t x = 0; x < w; ++x) lp[p + x] = src[x];
            boxLine(lp, sp, n, box);
            boxLine(sp, lp, n, box);
            boxLine(lp, sp, n, box);
            std::copy_n(sp + p, w, rows.begin() + static_cast<std::ptrdiff_t>(y * w));
        }
    }
    // Columns: whole rows at a time with one running sum per column, so inner loops run along
    // memory and vectorise. Rows of zeros above and below stand for the outside.
    const std::size_t tall = h + 2 * p, rowsWithGuard = tall + 2 * guard;
    std::vector<float> a(rowsWithGuard * w, 0.0f), b(rowsWithGuard * w, 0.0f), sums(w);
    std::copy(rows.begin(), rows.end(), a.begin() + static_cast<std::ptrdiff_t>((guard + p) * w));
    const int l = box.radius, n = static_cast<int>(tall);
    const auto edge = static_cast<float>(box.edge);
    const float inv = 1.0f / static_cast<float>(2 * l + 1 + 2 * box.edge);
    for (int pass = 0; pass < 3; ++pass) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        auto row = [&](int y) { return &a[(static_cast<std::size_t>(y + static_cast<int>(guard))) * w]; };
        for (int y = -l; y <= l; ++y) {
            const float* r = row(y);
            for (std::size_t x = 0; x < w; ++x) sums[x] += r[x];
        }
        for (int y = 0; y < n; ++y) {
            float* __restrict dst = &b[static_cast<std::size_t>(y + static_cast<int>(guard)) * w];
            const float* __restrict before = row(y - l - 1);
            const float* __restrict after = row(y + l + 1);
            const float* __restrict drop = row(y - l);
            float* __restrict s = sums.data();
            for (std::size_t x = 0; x < w; ++x) {
                dst[x] = (s[x] + edge * (before[x] + after[x])) * inv;
                s[x] += after[x] - drop[x];
            }
        }
        a.swap(b);
    }
    for (std::size_t y = 0; y < h; ++y) {
        const float* src = &a[(y + p + guard) * w];
        std::uint8_t* dst = data + y * static_cast<std::size_t>(stride);
        for (std::size_t x = 0; x < w; ++x) dst[x] = static_cast<std::uint8_t>(std::clamp(src[x] + 0.5f, 0.0f, 255.0f));
    }
}

}  // namespace ui::backend
