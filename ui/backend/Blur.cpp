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

// From this sigma on, the blur runs on a half-resolution copy: a quarter of the pixels, and the
// Gaussian is wide enough that the resampling stays within a level or two of it.
constexpr double halfResolutionSigma = 4;

void blurFull(std::uint8_t* data, int width, int height, int stride, double sigma) {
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

}  // namespace

void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma) {
    if (!(sigma > 0) || width <= 0 || height <= 0 || !data) return;
    if (sigma < smallSigma) {
        gaussianSmall(data, width, height, stride, sigma);
        return;
    }
    if (sigma < halfResolutionSigma || width < 4 || height < 4) {
        blurFull(data, width, height, stride, sigma);
        return;
    }
    // Means of 2 × 2 pixels (zeros beyond the image), blurred, then drawn back up bilinearly. The
    // mean and the interpolation widen the blur by a variance of one pixel squared per axis,
    // taken off the half-resolution sigma.
    const int hw = (width + 1) / 2, hh = (height + 1) / 2;
    const auto uw = static_cast<std::size_t>(hw);
    thread_local std::vector<std::uint8_t> half;
    thread_local std::vector<std::uint16_t> rowMix;
    const std::size_t halfSize = uw * static_cast<std::size_t>(hh);
    if (half.capacity() > 4 * halfSize + (1u << 16)) std::vector<std::uint8_t>().swap(half);  // after one huge shadow
    half.resize(halfSize);
    rowMix.resize(uw);
    for (int j = 0; j < hh; ++j) {
        const std::uint8_t* r0 = data + static_cast<std::size_t>(2 * j) * static_cast<std::size_t>(stride);
        const std::uint8_t* r1 = 2 * j + 1 < height ? r0 + stride : nullptr;
        std::uint8_t* out = &half[static_cast<std::size_t>(j) * uw];
        const int pairs = width / 2;
        if (r1)
            for (int i = 0; i < pairs; ++i)
                out[i] = static_cast<std::uint8_t>((r0[2 * i] + r0[2 * i + 1] + r1[2 * i] + r1[2 * i + 1] + 2) / 4);
        else
            for (int i = 0; i < pairs; ++i) out[i] = static_cast<std::uint8_t>((r0[2 * i] + r0[2 * i + 1] + 2) / 4);
        if (width % 2) out[pairs] = static_cast<std::uint8_t>((r0[width - 1] + (r1 ? r1[width - 1] : 0) + 2) / 4);
    }
    blurFull(half.data(), hw, hh, hw, std::sqrt((sigma * sigma - 1) / 4));
    // Pixel x of the image lies at x / 2 - 1/4 among the half-resolution pixels: between the
    // one before and the one it falls in, weighted 1 : 3 for even x and 3 : 1 for odd x. Beyond
    // the edges the nearest half-resolution pixel stands in.
    auto halfRow = [&](int j) { return &half[static_cast<std::size_t>(std::clamp(j, 0, hh - 1)) * uw]; };
    for (int y = 0; y < height; ++y) {
        const int j = y / 2;
        const std::uint8_t* a = halfRow(y % 2 == 0 ? j - 1 : j);
        const std::uint8_t* b = halfRow(y % 2 == 0 ? j : j + 1);
        const unsigned wa = y % 2 == 0 ? 1 : 3, wb = 4 - wa;
        for (std::size_t i = 0; i < uw; ++i) rowMix[i] = static_cast<std::uint16_t>(wa * a[i] + wb * b[i]);
        std::uint8_t* dst = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        // Pixels 2i and 2i + 1 from half-resolution pixels i - 1, i and i + 1.
        for (int i = 0; i < hw; ++i) {
            const unsigned before = rowMix[static_cast<std::size_t>(std::max(i - 1, 0))];
            const unsigned here = rowMix[static_cast<std::size_t>(i)];
            const unsigned after = rowMix[static_cast<std::size_t>(std::min(i + 1, hw - 1))];
            dst[2 * i] = static_cast<std::uint8_t>((before + 3 * here + 8) / 16);
            if (2 * i + 1 < width) dst[2 * i + 1] = static_cast<std::uint8_t>((3 * here + after + 8) / 16);
        }
    }
}

}  // namespace ui::backend
