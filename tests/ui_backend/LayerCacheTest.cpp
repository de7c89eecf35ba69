// Drawings that reuse what an earlier drawing of the same canvas kept (runs of unchanged items,
// blurred shadows, angular-gradient images) give the pixels of a drawing from scratch.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/ui_backend/RasterHelpers.hpp"
#include "ui/backend/LayerCache.hpp"

namespace {

using namespace testing_ui;
using ui::Color;
using ui::DisplayList;

// A widget in miniature: a backdrop (gradient fill, grid), a shadowed gauge ring in an angular
// gradient whose sweep follows a value, a glowing reading, static chrome, and an outline along
// the rounded edge. `value` changes what a refresh changes.
DisplayList widget(double value, bool frameShadow = true) {
    DisplayList list{{90, 60}, {}};
    list.items.push_back(fill(rectPath({{0, 0}, {90, 60}}),
                              ui::RadialGradient{{{Color::sRGB(0.1, 0.3, 0.5), Color::sRGB(0.01, 0.02, 0.04)}}, {0.3, 0.2}, 0, 70},
                              {{0, 0}, {90, 60}}));
    for (double x = 0; x <= 90; x += 10)
        list.items.push_back(stroke(linePath({x, 0}, {x, 60}), Color::sRGB(0.3, 0.8, 1, 0.15), {.lineWidth = 0.5}));
    ui::Path ring;
    ring.addArc({25, 30}, 15, ui::Angle::degrees(-90), ui::Angle::degrees(-90 + 360 * value));
    auto gauge = stroke(ring, ui::AngularGradient{{{Color::sRGB(0, 1, 0.8), Color::sRGB(1, 0.8, 0), Color::sRGB(1, 0.2, 0.3)}}},
                        {.lineWidth = 5, .lineCap = ui::LineCap::round}, {{10, 15}, {30, 30}});
    gauge.shadows = {{Color::sRGB(0, 1, 0.8, 0.7), 3, 0, 0}};
    list.items.push_back(gauge);
    const ui::TextStyle style{ui::Font::system(9, ui::FontWeight::bold, ui::FontDesign::monospaced), 1, false};
    const std::string reading = std::to_string(static_cast<int>(value * 100)) + "%";
    const auto m = ui::defaultTextMeasurer().measure(reading, style, std::nullopt, std::nullopt);
    list.items.push_back({ui::TextItem{m.lines, style, {{48, 22}, m.size}, Color::white(), {}}, {}, 1,
                          {{Color::sRGB(0.3, 1, 0.9), 2, 0, 0}}});
    auto panel = stroke(rectPath({{46, 8}, {38, 44}}), Color::sRGB(0.3, 0.9, 1, 0.6), {.lineWidth = 1, .dash = {2, 2}});
    if (frameShadow) panel.shadows = {{Color::sRGB(0.3, 0.9, 1, 0.5), 1.5, 0, 0}};
    list.items.push_back(panel);
    ui::Path outline;
    outline.addRect({{0.5, 0.5}, {89, 59}});
    list.items.push_back(stroke(outline, Color::sRGB(0.5, 1, 1), {.lineWidth = 1}));
    return list;
}

const ui::RenderOptions options{.scale = 2, .cornerRadius = 12};

// The largest difference of any channel between two rasters of one size.
int worstDifference(const ui::Raster& a, const ui::Raster& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i) worst = std::max(worst, std::abs(a.data[i] - b.data[i]));
    return worst;
}

TEST(LayerCache, RefreshesFromKeptLayersMatchDrawingsFromScratch) {
    auto& cache = ui::backend::layerCache();
    const std::map<std::string, DisplayList> lists = {
        {"a", widget(0.42)}, {"b", widget(0.57)}, {"c", widget(0.57, false)}, {"d", widget(0.9)}};
    std::map<std::string, ui::Raster> fresh;
    for (const auto& [name, list] : lists) {
        cache.clear();
        fresh[name] = ui::rasterize(list, options).value();
    }
    cache.clear();
    // Values that hold and change, an item that changes among unchanged ones, and a list seen before.
    for (const char* name : {"a", "a", "b", "b", "b", "c", "c", "b", "d", "a", "a"}) {
        const ui::Raster got = ui::rasterize(lists.at(name), options).value();
        // The outline is cut once per kept run rather than once per item: edge pixels may differ
        // by a rounding step.
        EXPECT_LE(worstDifference(got, fresh.at(name)), 2) << name;
    }
    EXPECT_GT(cache.bytes(), 0u) << "nothing was kept: the comparison above proves nothing";

    // Into a caller's surface at a whole-pixel offset, as a window draws, from the same layers.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 140);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 7, 3);
    for (const char* name : {"a", "d"}) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        ASSERT_TRUE(ui::draw(cr, lists.at(name), options).has_value());
        cairo_surface_flush(surface);
        const ui::Raster& want = fresh.at(name);
        ui::Raster got{want.width, want.height, want.width * 4, std::vector<std::uint8_t>(want.data.size())};
        for (int y = 0; y < want.height; ++y)
            std::memcpy(&got.data[static_cast<std::size_t>(y * got.stride)],
                        cairo_image_surface_get_data(surface) + (y + 3) * cairo_image_surface_get_stride(surface) + 7 * 4,
                        static_cast<std::size_t>(want.width) * 4);
        EXPECT_LE(worstDifference(got, want), 2) << name << " in a caller's surface";
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
