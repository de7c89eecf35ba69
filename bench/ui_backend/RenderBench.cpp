// Raster, PNG encoding and blur, each beside the cost of merely filling the same buffer.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "ui/Render.hpp"
#include "ui/backend/Blur.hpp"

namespace {

using namespace ui;

// Every buffer here is sized from this canvas: at scale s the raster is 364s by 382s pixels, so
// the 2x frame is 728 by 764, the size the last blur cases use.
constexpr Size canvas{364, 382};  // the large widget

// An open two-point path, used for the grid lines.
Path line(Point a, Point b) {
    Path p;
    p.move(a);
    p.addLine(b);
    return p;
}

// The frame defaults to an empty Rect; only the backdrop and the gradient ring pass their own.
DisplayItem fillItem(Path p, ShapeStyle s, Rect frame = {}) { return {FillItem{std::move(p), std::move(s), frame, false}, {}, 1, {}}; }
DisplayItem strokeItem(Path p, ShapeStyle s, StrokeStyle st, Rect frame = {}) {
    return {StrokeItem{std::move(p), std::move(s), frame, std::move(st)}, {}, 1, {}};
}

// A dashboard-like scene of a few hundred items: backdrop, grid, rings with an angular
// gradient and dashes, bars, a polyline graph, glowing dots and text in several weights.
DisplayList scene() {
    DisplayList list{canvas, {}};
    Path bg;
    bg.addRect({{0, 0}, canvas});
    list.items.push_back(fillItem(bg, LinearGradient{{{Color::sRGB(0.02, 0.05, 0.09), Color::sRGB(0.01, 0.02, 0.04)}}}, {{0, 0}, canvas}));
    // Grid lines every 16 points: 23 vertical ones (0 to 352) and 24 horizontal ones (0 to 368),
    // all thin and nearly transparent.
    for (double x = 0; x <= canvas.width; x += 16)
        list.items.push_back(strokeItem(line({x, 0}, {x, canvas.height}), Color::sRGB(0.2, 0.8, 1, 0.06), {.lineWidth = 0.5}));
    for (double y = 0; y <= canvas.height; y += 16)
        list.items.push_back(strokeItem(line({0, y}, {canvas.width, y}), Color::sRGB(0.2, 0.8, 1, 0.06), {.lineWidth = 0.5}));
    const Rect ringFrame{{20, 20}, {100, 100}};
    // Four concentric circles, each inset 8 points per side from the last, so the fourth sits at
    // (44, 44) with a 52-point diameter; only the second is dashed.
    for (int i = 0; i < 4; ++i) {
        Path c;
        c.addEllipse({{20.0 + i * 8, 20.0 + i * 8}, {100.0 - i * 16, 100.0 - i * 16}});
        list.items.push_back(strokeItem(c, Color::sRGB(0.3, 0.9, 1, 0.3), {.lineWidth = 1, .dash = i == 1 ? std::vector<double>{1.2, 5.5} : std::vector<double>{}}));
    }
    Path ring;
    ring.addEllipse(ringFrame);
    // The one angular-gradient item, with round caps and a glow, exercises the gradient and shadow
    // paths together.
    DisplayItem arc = strokeItem(ring, AngularGradient{{{Color::sRGB(0, 1, 0.8), Color::sRGB(1, 0.8, 0), Color::sRGB(1, 0.2, 0.3)}}},
                                 {.lineWidth = 8, .lineCap = LineCap::round}, ringFrame);
    arc.shadows = {{Color::sRGB(0, 1, 0.8, 0.6), 4, 0, 0}};
    list.items.push_back(arc);
    // Three rows of 20 bars, 10 points apart: the first 13 of each row are bright and the rest
    // dim, and column 12, the last bright one, gets a glow.
    for (int i = 0; i < 60; ++i) {  // segment bars
        Path seg;
        seg.addRect({{140.0 + (i % 20) * 10, 30.0 + (i / 20) * 14}, {7, 8}});
        DisplayItem it = fillItem(seg, Color::sRGB(0.2, 0.9, 1, i % 20 < 13 ? 0.9 : 0.15));
        if (i % 20 == 12) it.shadows = {{Color::sRGB(0.2, 0.9, 1, 0.8), 3, 0, 0}};
        list.items.push_back(it);
    }
    // Four sine polylines of 60 points 5.5 apart (x from 20 to 344.5), each 25 points lower and a
    // phase step further than the last.
    for (int g = 0; g < 4; ++g) {  // graphs
        Path p;
        for (int i = 0; i < 60; ++i) {
            const Point pt{20 + i * 5.5, 200 + g * 25 + 10 * std::sin(i * 0.3 + g)};
            if (i == 0) p.move(pt);
            else p.addLine(pt);
        }
        list.items.push_back(strokeItem(p, Color::sRGB(1, 0.6, 0.2), {.lineWidth = 1.2, .lineJoin = LineJoin::round}));
    }
    // Glow radii cycle through 2, 3, 4 and 5, so blurs of several sizes are drawn.
    for (int i = 0; i < 12; ++i) {  // glowing dots
        Path dot;
        dot.addEllipse({{30.0 + i * 26, 140}, {6, 6}});
        DisplayItem d = fillItem(dot, Color::sRGB(0.3, 1, 0.5));
        d.shadows = {{Color::sRGB(0.3, 1, 0.5, 0.9), 2.0 + i % 4, 0, 0}};
        list.items.push_back(d);
    }
    const char* words[] = {"CPU", "MEM 62%", "NET \u25B2 12.4 MB/s", "\u26A0 THERMAL", "PROC kernel_task", "12:45", "\u2318 \u2325 \u2303", "DISK 71%"};
    const FontWeight weights[] = {FontWeight::regular, FontWeight::medium, FontWeight::semibold, FontWeight::bold, FontWeight::heavy};
    // Forty text items in four columns 88 points apart and ten rows 9 apart from y 290; sizes
    // cycle from 7 to 22. Every seventh (i = 0, 7, … 35) is measured into a 60-point width on one
    // line. Measuring happens here, once, so it stays out of the timed raster.
    for (int i = 0; i < 40; ++i) {
        const TextStyle style{Font::system(7 + (i % 6) * 3, weights[i % 5], FontDesign::monospaced), (i % 3) * 0.8, false};
        auto m = defaultTextMeasurer().measure(words[i % 8], style, i % 7 == 0 ? std::optional<double>(60) : std::nullopt,
                                               i % 7 == 0 ? std::optional<int>(1) : std::nullopt);
        DisplayItem t{TextItem{m.lines, style, {{10.0 + (i % 4) * 88, 290.0 + (i / 4) * 9}, m.size}, Color::sRGB(0.8, 0.95, 1), {}}, {}, 1, {}};
        // Every ninth text (i = 0, 9, 18, 27, 36) gets a glow.
        if (i % 9 == 0) t.shadows = {{Color::sRGB(0.2, 0.9, 1, 0.7), 2, 0, 0}};
        list.items.push_back(t);
    }
    // The list holds 169 items: backdrop, 47 grid lines, 4 circles, the ring, 60 bars, 4 graphs,
    // 12 dots and 40 texts.
    return list;
}

void BM_RasterScene(benchmark::State& state) {
    const DisplayList list = scene();
    const double scale = static_cast<double>(state.range(0));
    // The 22-point corner radius matches the widget's rounded corners, so the clip costs what it
    // costs there.
    for (auto _ : state) benchmark::DoNotOptimize(rasterize(list, {.scale = scale, .cornerRadius = 22}));
    state.counters["items"] = static_cast<double>(list.items.size());
}
BENCHMARK(BM_RasterScene)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Floor: allocate the same surface and paint it one opaque colour.
void BM_FloorCairoPaint(benchmark::State& state) {
    const int s = static_cast<int>(state.range(0));
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(canvas.width) * s, static_cast<int>(canvas.height) * s);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.1, 0.2, 0.3);
        cairo_paint(cr);
        cairo_destroy(cr);
        // cairo requires a flush before the surface's pixels are read directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(BM_FloorCairoPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EncodePNG(benchmark::State& state) {
    DisplayList list = scene();
    // The second argument picks the image: 1 keeps the opaque backdrop, 0 leaves a translucent
    // frame, which the PNG must carry with its alpha.
    if (state.range(1) == 0) list.items.erase(list.items.begin());  // drop the backdrop: translucent, RGBA
    const Raster r = rasterize(list, {.scale = static_cast<double>(state.range(0))}).value();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = encodePNG(r);
        bytes = png.value().size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodePNG)->Args({1, 1})->Args({2, 1})->Args({2, 0})->Unit(benchmark::kMillisecond);

// Floor for encoding and blur: memset of a buffer of the frame's size.
void BM_FloorMemset(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> buf(bytes);
    for (auto _ : state) {
        // The byte written changes with the iteration count, so successive passes do not store the
        // same value, and ClobberMemory makes the stores count as seen.
        std::memset(buf.data(), static_cast<int>(state.iterations() & 0xff), buf.size());
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}
// 364 × 382 × 4 is 556,192 bytes, the same as 728 × 764, so the first and last cases fill buffers
// of one size, read as an ARGB frame and as an A8 mask.
BENCHMARK(BM_FloorMemset)
    ->Arg(static_cast<std::int64_t>(canvas.width * canvas.height * 4))      // frame at 1x, ARGB
    ->Arg(static_cast<std::int64_t>(canvas.width * canvas.height * 16))     // frame at 2x, ARGB
    ->Arg(400 * 200)                                                         // A8 mask, 400 × 200
    ->Arg(static_cast<std::int64_t>(canvas.width * canvas.height * 4))      // A8 mask of the whole 2x frame
    ->Unit(benchmark::kMicrosecond);

void BM_Blur(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const double sigma = static_cast<double>(state.range(2));
    // An opaque rectangle covering the middle half of each axis on a clear mask; for 400 by 200
    // that is x 100 to 299 and y 50 to 149, so the blur has edges to spread.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w * h));
    for (int y = h / 4; y < 3 * h / 4; ++y)
        for (int x = w / 4; x < 3 * w / 4; ++x) mask[static_cast<std::size_t>(y * w + x)] = 255;
    std::vector<std::uint8_t> work = mask;
    for (auto _ : state) {
        // The mask is restored before each pass because the blur writes into the buffer it is
        // given; the copy is timed with it.
        std::memcpy(work.data(), mask.data(), mask.size());
        ui::backend::blurAlpha(work.data(), w, h, w, sigma);
        benchmark::DoNotOptimize(work.data());
    }
}
// Sigmas from 1 to 16 on a 400 by 200 mask, then 6 and 16 over the whole 2x frame.
BENCHMARK(BM_Blur)
    ->Args({400, 200, 1})
    ->Args({400, 200, 3})
    ->Args({400, 200, 6})
    ->Args({400, 200, 16})
    ->Args({728, 764, 6})
    ->Args({728, 764, 16})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
