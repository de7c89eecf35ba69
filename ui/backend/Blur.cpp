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

// Blurs `lines` lines laid side by side, value i of line x at a[(guard + i) * lines + x] for i in
// [-guard, n + guard), along i: three extended-box passes, every inner loop running along memory
// across the lines so that it vectorises. Rows [-guard, 0) and [n, n + guard) of both buffers
// hold zeros and stand for the outside; the result ends in `a`.
[[gnu::always_inline]] inline void boxLinesBody(std::vector<float>& a, std::vector<float>& b, std::vector<float>& sums,
                                                 std::size_t lines, int n, const ExtendedBox& box, int guard) {
    const int l = box.radius;
    const auto edge = static_cast<float>(box.edge);
    const float inv = 1.0f / static_cast<float>(2 * l + 1 + 2 * box.edge);
    sums.assign(lines, 0.0f);
    for (int pass = 0; pass < 3; ++pass) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        auto row = [&](int y) { return &a[static_cast<std::size_t>(y + guard) * lines]; };
        for (int y = -l; y <= l; ++y) {
            const float* r = row(y);
            for (std::size_t x = 0; x < lines; ++x) sums[x] += r[x];
        }
        for (int y = 0; y < n; ++y) {
            float* __restrict dst = &b[static_cast<std::size_t>(y + guard) * lines];
            const float* __restrict before = row(y - l - 1);
            const float* __restrict after = row(y + l + 1);
            const float* __restrict drop = row(y - l);
            float* __restrict s = sums.data();
            for (std::size_t x = 0; x < lines; ++x) {
                dst[x] = (s[x] + edge * (before[x] + after[x])) * inv;
                s[x] += after[x] - drop[x];
            }
        }
        a.swap(b);
    }
}

// The same built for AVX2 (8 lanes instead of SSE2's 4), taken where the machine has it. Chosen
// at the call, not by an ifunc: a resolver runs before the sanitizers' runtimes are up.
[[gnu::target("avx2")]] void boxLinesAvx2(std::vector<float>& a, std::vector<float>& b, std::vector<float>& sums,
                                          std::size_t lines, int n, const ExtendedBox& box, int guard) {
    boxLinesBody(a, b, sums, lines, n, box, guard);
}

void boxLines(std::vector<float>& a, std::vector<float>& b, std::vector<float>& sums, std::size_t lines, int n,
              const ExtendedBox& box, int guard) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) boxLinesAvx2(a, b, sums, lines, n, box, guard);
    else boxLinesBody(a, b, sums, lines, n, box, guard);
}

// Working memory kept between calls on a thread (shadows come one after another).
struct Scratch {
    std::vector<float> a, b, sums;
    // Both buffers sized for `floats` values; the caller zeroes the rows that stand for the outside.
    void prepare(std::size_t floats) {
        for (auto* v : {&a, &b}) {
            if (v->capacity() > 4 * floats + (1u << 16)) std::vector<float>().swap(*v);  // after one huge shadow
            v->resize(floats);
        }
    }
};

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
    // Three passes reach 3 (radius + 1) pixels; lines padded by that much keep what spills outside
    // after one pass for the next, so the result equals blurring an unbounded zero-padded image.
    const int pad = 3 * (box.radius + 1), guard = box.radius + 1;
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const auto p = static_cast<std::size_t>(pad), g = static_cast<std::size_t>(guard);
    thread_local Scratch scratch;
    auto& a = scratch.a;
    auto& b = scratch.b;
    // Along rows: the image transposed, so that its rows are the lines laid side by side.
    const std::size_t wide = w + 2 * p;
    scratch.prepare(std::max((wide + 2 * g) * h, (h + 2 * p + 2 * g) * w));
    std::fill_n(a.begin(), (g + p) * h, 0.0f);
    std::fill_n(a.begin() + static_cast<std::ptrdiff_t>((g + p + w) * h), (p + g) * h, 0.0f);
    std::fill_n(b.begin(), g * h, 0.0f);
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>((g + wide) * h), g * h, 0.0f);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* src = data + y * static_cast<std::size_t>(stride);
        float* dst = &a[(g + p) * h + y];
        for (std::size_t x = 0; x < w; ++x) dst[x * h] = src[x];
    }
    boxLines(a, b, scratch.sums, h, static_cast<int>(wide), box, guard);
    // Along columns: back to rows of the image; what spilled left and right of it stays out.
    const std::size_t tall = h + 2 * p;
    std::vector<float>& c = b;  // free now
    std::fill_n(c.begin(), (g + p) * w, 0.0f);
    std::fill_n(c.begin() + static_cast<std::ptrdiff_t>((g + p + h) * w), (p + g) * w, 0.0f);
    for (std::size_t x = 0; x < w; ++x) {
        const float* src = &a[(g + p + x) * h];
        float* dst = &c[(g + p) * w + x];
        for (std::size_t y = 0; y < h; ++y) dst[y * w] = src[y];
    }
    a.swap(c);  // the columns' input in a, b free
    std::fill_n(b.begin(), g * w, 0.0f);
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>((g + tall) * w), g * w, 0.0f);
    boxLines(a, b, scratch.sums, w, static_cast<int>(tall), box, guard);
    for (std::size_t y = 0; y < h; ++y) {
        const float* src = &a[(y + p + g) * w];
        std::uint8_t* dst = data + y * static_cast<std::size_t>(stride);
        for (std::size_t x = 0; x < w; ++x) dst[x] = static_cast<std::uint8_t>(std::clamp(src[x] + 0.5f, 0.0f, 255.0f));
    }
}

}  // namespace ui::backend
