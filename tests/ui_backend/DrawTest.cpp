// Drawing into a context the caller owns, as the desktop host does with GTK's.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui_backend/RasterHelpers.hpp"

namespace {

using namespace testing_ui;
using ui::Color;
using ui::DisplayList;

// Every kind of item whose drawing depends on the device resolution: a blurred shadow, an angular
// gradient (an image of pixels), text, and a rounded outline.
DisplayList scene() {
    auto shadowed = fill(rectPath({{8, 6}, {20, 12}}), Color::sRGB(0.9, 0.3, 0.1, 0.8));
    shadowed.shadows = {{Color::black(), 2.5, 1.5, 2}};
    auto angular = fill(rectPath({{30, 4}, {24, 24}}),
                        ui::AngularGradient{{{Color::sRGB(1, 0, 0), Color::sRGB(0, 1, 0), Color::sRGB(0, 0, 1)}}},
                        {{30, 4}, {24, 24}});
    const ui::TextStyle style{ui::Font::system(8, ui::FontWeight::bold, ui::FontDesign::monospaced), 1, false};
    const auto m = ui::defaultTextMeasurer().measure("CPU 42%", style, std::nullopt, std::nullopt);
    ui::DisplayItem text{ui::TextItem{m.lines, style, {{4, 22}, m.size}, Color::white(), {}}, {}, 1, {{Color::black(), 1, 0, 1}}};
    return {{60, 36}, {shadowed, angular, text}};
}

const ui::RenderOptions options{.scale = 2, .cornerRadius = 9};

// The caller's image surface as a raster, to compare with rasterize's.
ui::Raster pixels(cairo_surface_t* surface, int x0 = 0, int y0 = 0, int w = -1, int h = -1) {
    cairo_surface_flush(surface);
    if (w < 0) w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    ui::Raster r{w, h, w * 4, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4))};
    for (int y = 0; y < h; ++y)
        std::memcpy(&r.data[static_cast<std::size_t>(y * w * 4)], data + (y0 + y) * stride + x0 * 4, static_cast<std::size_t>(w) * 4);
    return r;
}

bool samePixels(const ui::Raster& a, const ui::Raster& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(&a.data[static_cast<std::size_t>(y * a.stride)], &b.data[static_cast<std::size_t>(y * b.stride)],
                        static_cast<std::size_t>(a.width) * 4) != 0)
            return false;
    return true;
}

TEST(DrawIntoContext, GivesRasterizesPixelsHoweverTheCallerSetsUpItsContext) {
    const DisplayList list = scene();
    const ui::Raster expected = ui::rasterize(list, options).value();
    ASSERT_EQ(expected.width, 120);

    // The scale given: a plain surface of the same size.
    cairo_surface_t* plain = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 72);
    cairo_t* cr = cairo_create(plain);
    ASSERT_TRUE(ui::draw(cr, list, options).has_value());
    cairo_destroy(cr);
    EXPECT_TRUE(samePixels(pixels(plain), expected)) << "scale applied by draw";
    cairo_surface_destroy(plain);

    // The scale already in place, as a HiDPI window's surface carries it (device scale 2).
    cairo_surface_t* hidpi = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 72);
    cairo_surface_set_device_scale(hidpi, 2, 2);
    cr = cairo_create(hidpi);
    ASSERT_TRUE(ui::draw(cr, list, {.scale = 1, .cornerRadius = 9}).has_value());
    cairo_destroy(cr);
    EXPECT_TRUE(samePixels(pixels(hidpi), expected)) << "device scale of the caller's surface";
    cairo_surface_destroy(hidpi);

    // Placed inside a bigger surface: the list lands where the caller's matrix says, and the
    // shadows and gradient images follow it there.
    cairo_surface_t* big = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 120);
    cr = cairo_create(big);
    cairo_translate(cr, 30, 20);
    cairo_scale(cr, 2, 2);
    ASSERT_TRUE(ui::draw(cr, list, {.scale = 1, .cornerRadius = 9}).has_value());
    cairo_destroy(cr);
    EXPECT_TRUE(samePixels(pixels(big, 30, 20, 120, 72), expected)) << "translated by the caller";
    EXPECT_EQ(pixel(pixels(big), 5, 5).a, 0);
    cairo_surface_destroy(big);
}

TEST(DrawIntoContext, LeavesTheCallersStateAsItWas) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 120);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 7, 3);
    cairo_rectangle(cr, 0, 0, 150, 100);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.8);
    cairo_set_line_width(cr, 3);
    cairo_matrix_t before, after;
    cairo_get_matrix(cr, &before);
    double clipBefore[4], clipAfter[4];
    cairo_clip_extents(cr, &clipBefore[0], &clipBefore[1], &clipBefore[2], &clipBefore[3]);

    ASSERT_TRUE(ui::draw(cr, scene(), options).has_value());

    cairo_get_matrix(cr, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    cairo_clip_extents(cr, &clipAfter[0], &clipAfter[1], &clipAfter[2], &clipAfter[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(clipBefore[i], clipAfter[i]);
    double r = 0, g = 0, b = 0, a = 0;
    ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(r, 0.2);
    EXPECT_EQ(a, 0.8);
    EXPECT_EQ(cairo_get_line_width(cr), 3);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(DrawIntoContext, FailuresAreReportedAndDoNotBreakTheCallersContext) {
    // A context already in an error state.
    cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1);
    cairo_t* cr = cairo_create(broken);
    const auto failed = ui::draw(cr, scene(), options);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().starts_with("cairo: ")) << failed.error();
    cairo_destroy(cr);
    cairo_surface_destroy(broken);

    // Bad arguments are refused before they can put the caller's context into an error state.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    cr = cairo_create(surface);
    EXPECT_FALSE(ui::draw(nullptr, scene(), options).has_value());
    for (double scale : {0.0, -1.0, std::nan("")}) {
        const auto r = ui::draw(cr, scene(), {.scale = scale});
        ASSERT_FALSE(r.has_value()) << scale;
        EXPECT_NE(r.error().find("scale"), std::string::npos) << r.error();
    }
    EXPECT_FALSE(ui::draw(cr, {{0, 5}, {}}, options).has_value());
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(ui::draw(cr, scene(), {.scale = 0.25}).has_value());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The largest difference of any channel, and whether every pixel that differs by more than
// `tolerance` lies inside one of `boxes`.
struct Comparison {
    int largest = 0;
    bool withinBoxes = true;
};
Comparison compare(const ui::Raster& a, const ui::Raster& b, const std::vector<ui::PixelBox>& boxes, int tolerance) {
    Comparison c;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgba p = pixel(a, x, y), q = pixel(b, x, y);
            const int d = std::max({std::abs(p.a - q.a), std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            c.largest = std::max(c.largest, d);
            if (d > tolerance && std::ranges::none_of(boxes, [&](const ui::PixelBox& r) {
                    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                }))
                c.withinBoxes = false;
        }
    return c;
}

TEST(KeptCanvas, RedrawsOnlyWhatChangedAndEndsWithTheFreshPicture) {
    const DisplayList first = scene();
    // The same picture with its text changed, its shadowed item moved, then an item gone, then two
    // overlapping items in the other order: each differs from the one before.
    DisplayList moved = first;
    std::get<ui::FillItem>(moved.items[0].content).path = rectPath({{12, 10}, {20, 12}});
    const ui::TextStyle style = std::get<ui::TextItem>(first.items[2].content).style;
    const auto m = ui::defaultTextMeasurer().measure("CPU 57%", style, std::nullopt, std::nullopt);
    std::get<ui::TextItem>(moved.items[2].content).lines = m.lines;
    DisplayList fewer = moved;
    fewer.items.erase(fewer.items.begin() + 1);
    DisplayList overlapping = first;
    overlapping.items.push_back(fill(rectPath({{16, 8}, {20, 20}}), Color::sRGB(0.1, 0.6, 0.9)));
    DisplayList swapped = overlapping;
    std::swap(swapped.items[0], swapped.items[3]);

    ui::Canvas canvas;
    const auto all = canvas.update(first, options);
    ASSERT_TRUE(all.has_value()) << all.error();
    ASSERT_EQ(*all, (std::vector<ui::PixelBox>{{0, 0, 120, 72}}));
    ui::Raster shown = canvas.raster();
    for (const DisplayList* next : std::initializer_list<const DisplayList*>{&moved, &fewer, &overlapping, &swapped, &first}) {
        const auto changed = canvas.update(*next, options);
        ASSERT_TRUE(changed.has_value()) << changed.error();
        ASSERT_FALSE(changed->empty());
        std::size_t area = 0;
        for (const auto& b : *changed) area += static_cast<std::size_t>(b.width * b.height);
        EXPECT_LT(area, std::size_t{120 * 72});
        const ui::Raster fresh = ui::rasterize(*next, options).value();
        // What the canvas holds is the picture drawn afresh ...
        EXPECT_LE(compare(canvas.raster(), fresh, {}, 0).largest, 2);
        // ... and a host showing only the changed rectangles over what it showed shows it too.
        EXPECT_TRUE(compare(shown, fresh, *changed, 2).withinBoxes);
        shown = canvas.raster();
    }
    // The same list again changes nothing; another scale starts over.
    EXPECT_TRUE(canvas.update(first, options).value().empty());
    EXPECT_EQ(canvas.update(first, {.scale = 1, .cornerRadius = 9}).value(), (std::vector<ui::PixelBox>{{0, 0, 60, 36}}));
    // A list that cannot be drawn is refused before any pixel changes.
    ASSERT_EQ(canvas.update(first, options).value().size(), 1u);
    EXPECT_FALSE(canvas.update({{0, 5}, {}}, options).has_value());
    EXPECT_TRUE(canvas.update(first, options).value().empty());
}

// A host's surface is drawn into, cleared first, when it is an ARGB32 image of the size asked;
// anything else leaves the canvas drawing into memory of its own.
TEST(KeptCanvas, DrawsIntoTheHostsSurfaceWhenItFits) {
    DisplayList moved = scene();
    std::get<ui::FillItem>(moved.items[0].content).path = rectPath({{12, 10}, {20, 12}});
    const ui::Raster fresh = ui::rasterize(scene(), options).value(), freshMoved = ui::rasterize(moved, options).value();

    cairo_surface_t* given = nullptr;
    ui::Canvas hosted([&given](int w, int h) {
        given = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(given);
        cairo_set_source_rgba(cr, 1, 0, 1, 1);  // what was in the memory before
        cairo_paint(cr);
        cairo_destroy(cr);
        return given;
    });
    ASSERT_TRUE(hosted.update(scene(), options).has_value());
    ASSERT_EQ(hosted.surface(), given);
    EXPECT_TRUE(hosted.raster().data.empty());
    EXPECT_EQ(hosted.raster().width, fresh.width);
    EXPECT_LE(compare(pixels(given), fresh, {}, 0).largest, 2);
    ASSERT_TRUE(hosted.update(moved, options).has_value());
    EXPECT_LE(compare(pixels(given), freshMoved, {}, 0).largest, 2);

    using Maker = ui::Canvas::SurfaceMaker;
    for (const Maker& unfit : {Maker([](int, int) { return static_cast<cairo_surface_t*>(nullptr); }),
                               Maker([](int w, int h) { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w + 1, h); }),
                               Maker([](int w, int h) { return cairo_image_surface_create(CAIRO_FORMAT_A8, w, h); })}) {
        ui::Canvas own(unfit);
        ASSERT_TRUE(own.update(scene(), options).has_value());
        EXPECT_LE(compare(own.raster(), fresh, {}, 0).largest, 2);
    }
}

TEST(KeptCanvas, ContextsOffThePixelGridAreDrawnWhole) {
    DisplayList changed = scene();
    changed.items.pop_back();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 10.5, 3);
    ASSERT_TRUE(ui::draw(cr, scene(), options).has_value());
    const auto boxes = ui::drawChanges(cr, scene(), changed, options);
    ASSERT_TRUE(boxes.has_value()) << boxes.error();
    ASSERT_EQ(boxes->size(), 1u);
    // The whole canvas, wherever it lies among the surface's pixels.
    EXPECT_LE((*boxes)[0].x, 11);
    EXPECT_GE((*boxes)[0].x + (*boxes)[0].width, 130);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
