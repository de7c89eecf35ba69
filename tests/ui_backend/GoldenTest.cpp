// Reference images of toolkit scenes at scale 2 (tests/golden/ui; ORVAX_UPDATE_GOLDENS=1 rewrites them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/Golden.hpp"
#include "tests/ui_backend/RasterHelpers.hpp"
#include "ui/Layout.hpp"
#include "ui/Symbols.hpp"
#include "ui/View.hpp"

namespace {

using namespace ui;
using testing_ui::pixel;

const Color ink = Color::sRGB(0.72, 0.93, 1.0);
const Color cyan = Color::sRGB(0.2, 0.9, 1.0);
const Color amber = Color::sRGB(1.0, 0.7, 0.15);
const Color coral = Color::sRGB(1.0, 0.3, 0.35);
const Color night = Color::sRGB(0.03, 0.06, 0.1);

Font mono(double size, FontWeight w = FontWeight::regular) { return Font::system(size, w, FontDesign::monospaced); }

// Text in all five weights, tracking (positive and negative), truncation, wrapping, every
// symbol and a label.
View textScene() {
    std::vector<View> symbols;
    for (auto name : symbolNames()) symbols.push_back(Image(name));
    return ZStack({
        View(night),
        VStack(HorizontalAlignment::leading, 3,
               {
                   Text("REGULAR 400 cpu 42%").font(mono(11)),
                   Text("MEDIUM 500 \u00B7 42\u00B0C").font(mono(11, FontWeight::medium)).tracking(1),
                   Text("SEMIBOLD 600 \u25B2\u25BC").font(mono(11, FontWeight::semibold)).tracking(2),
                   Text("BOLD 700 \u2303\u2325\u2318").font(mono(13, FontWeight::bold)),
                   Text("HEAVY 800 \u26A0 99%").font(mono(15, FontWeight::heavy)).tracking(-0.5).foregroundStyle(amber),
                   TextVerbatim("kernel_task_with_a_long_name").font(mono(10)).lineLimit(1).frame({.width = 120, .alignment = Alignment::leading()}),
                   Text("WRAPPED TEXT ACROSS SEVERAL LINES (A, B).").font(mono(9)).frame({.width = 110, .alignment = Alignment::leading()}),
                   HStack(VerticalAlignment::center, 6, symbols).font(mono(14, FontWeight::semibold)).foregroundStyle(cyan),
                   Label("ONLINE", "bolt.fill").font(mono(10, FontWeight::bold)).foregroundStyle(coral),
               })
            .padding(10)
            .foregroundStyle(ink),
    });
}

// Strokes with dashes and round caps, a trimmed ring, the three gradient kinds, shadows,
// rotation, opacity and a path.
View shapeScene() {
    const Gradient sweep{{cyan, amber, coral}};
    View gauge = ZStack({
        Circle().stroke(ink.opacity(0.5), StrokeStyle{.lineWidth = 2, .lineCap = LineCap::round, .dash = {0.1, 5}}),
        Circle()
            .trim(0, 0.75)
            .stroke(AngularGradient{sweep, UnitPoint::center(), Angle::degrees(0), Angle::degrees(270)},
                    StrokeStyle{.lineWidth = 8, .lineCap = LineCap::round})
            .rotationEffect(Angle::degrees(-90))
            .padding(9)
            .shadow(cyan.opacity(0.6), 4),
        Text("75%").font(mono(16, FontWeight::bold)).foregroundStyle(ink),
    });
    Path graph;
    graph.addLines({{0, 30}, {10, 12}, {20, 22}, {30, 4}, {40, 18}, {50, 10}, {60, 26}});
    return ZStack({
        View(night),
        HStack(VerticalAlignment::center, 14,
               {
                   gauge.frame({.width = 110, .height = 110}),
                   VStack(HorizontalAlignment::leading, 10,
                          {
                              Rectangle().fill(LinearGradient{{{cyan, coral.opacity(0.2)}}, UnitPoint::leading(), UnitPoint::trailing()})
                                  .frame({.width = 90, .height = 14}),
                              HStack(VerticalAlignment::center, 10,
                                     {
                                         Circle().fill(RadialGradient{{{Color::white(), amber, Color::clear()}}, UnitPoint::center(), 0, 24})
                                             .frame({.width = 48, .height = 48}),
                                         Rectangle().fill(coral).frame({.width = 30, .height = 8}).rotationEffect(Angle::degrees(30)),
                                         ZStack({
                                             Rectangle().fill(cyan).frame({.width = 20, .height = 20}),
                                             Rectangle().fill(amber).frame({.width = 20, .height = 20}).padding(EdgeSet::leading(), 10),
                                         })
                                             .opacity(0.5),
                                     }),
                              PathShape(graph).stroke(amber, StrokeStyle{.lineWidth = 1.5, .lineJoin = LineJoin::round}).frame({.width = 60, .height = 32}),
                              Circle().fill(cyan).frame({.width = 10, .height = 10}).shadow(cyan, 3),
                          }),
               }),
    });
}

// A small panel: frames, padding, spacer, background, overlay and a clipped corner radius.
View panelScene() {
    return VStack(HorizontalAlignment::leading, 6,
                  {
                      HStack({Text("\u26A0 LINK").font(mono(10, FontWeight::heavy)).tracking(1.5).foregroundStyle(coral), Spacer(),
                              Text("12:45").font(mono(10, FontWeight::medium)).foregroundStyle(ink)}),
                      HStack(VerticalAlignment::center, 4,
                             {Image("antenna.radiowaves.left.and.right.slash"), Image("moon.zzz.fill"), Image("externaldrive.fill"),
                              Image("battery.75")})
                          .font(mono(18))
                          .foregroundStyle(cyan),
                      Text("OFFLINE").font(mono(20, FontWeight::heavy)).tracking(4).foregroundStyle(amber)
                          .padding(6)
                          .background(Rectangle().fill(amber.opacity(0.12)))
                          .overlay(Rectangle().stroke(amber, 1)),
                      Spacer(),
                  })
        .padding(14)
        .background(LinearGradient{{{Color::sRGB(0.05, 0.1, 0.16), night}}, UnitPoint::top(), UnitPoint::bottom()});
}

struct Golden {
    const char* name;
    View (*scene)();
    Size size;
    RenderOptions options;
};

const Golden goldens[] = {
    {"text", textScene, {260, 200}, {.scale = 2}},
    {"shapes", shapeScene, {280, 150}, {.scale = 2}},
    {"panel", panelScene, {170, 170}, {.scale = 2, .cornerRadius = 22}},
};

Raster draw(const Golden& g) {
    return rasterize(layout(g.scene(), g.size, defaultTextMeasurer(), g.options.scale).displayList, g.options).value();
}

TEST(Golden, ScenesMatchTheirReferenceImages) {
    for (const auto& g : goldens) {
        const Raster actual = draw(g);
        ASSERT_GT(actual.width, 0) << g.name;
        EXPECT_TRUE(orvax::test::matchesGolden(encodePNG(actual).value(), std::string("ui/") + g.name));
    }
}

TEST(Golden, ScenesRenderTheSameBytesTwiceAndInEveryFormat) {
    for (const auto& g : goldens) {
        EXPECT_TRUE(render(g.scene(), g.size, ImageFormat::png, g.options).value() == render(g.scene(), g.size, ImageFormat::png, g.options).value())
            << g.name;
        const std::string svg = render(g.scene(), g.size, ImageFormat::svg, g.options).value();
        EXPECT_NE(svg.find("<svg"), std::string::npos) << g.name;
        EXPECT_TRUE(svg == render(g.scene(), g.size, ImageFormat::svg, g.options).value()) << g.name;
        const std::string pdf = render(g.scene(), g.size, ImageFormat::pdf, g.options).value();
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-") << g.name;
        EXPECT_TRUE(pdf == render(g.scene(), g.size, ImageFormat::pdf, g.options).value()) << g.name;
    }
}

TEST(Golden, PDFShowsWhatTheRasterShows) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) not installed";
    for (const auto& g : goldens) {
        if (g.options.cornerRadius > 0) continue;  // the raster's transparent corners have no PDF counterpart
        const auto fromPdf = testing_ui::rasterizePDF(render(g.scene(), g.size, ImageFormat::pdf, g.options).value(), 144);
        ASSERT_TRUE(fromPdf) << g.name;
        const Raster raster = draw(g);
        ASSERT_EQ(fromPdf->width, raster.width) << g.name;
        ASSERT_EQ(fromPdf->height, raster.height) << g.name;
        // Glyph placement (Cairo snaps glyph origins to whole pixels, poppler does not) and edge
        // antialiasing differ; shapes, colours and places agree. Text measured about 1% of pixels
        // far apart, shapes none.
        double total = 0;
        int far = 0;
        for (int y = 0; y < raster.height; ++y)
            for (int x = 0; x < raster.width; ++x) {
                auto a = pixel(raster, x, y), b = pixel(*fromPdf, x, y);
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                total += d;
                far += d > 64;
            }
        const double pixels = static_cast<double>(raster.width) * raster.height;
        EXPECT_LT(total / pixels, 4.0) << g.name << ": mean channel difference";
        EXPECT_LT(far / pixels, 0.015) << g.name << ": share of pixels far apart";
    }
}

TEST(Golden, ExtendedRangeBrightensOnlyWhenAsked) {
    const View lamp = Rectangle().fill(boost(Color::sRGB(0.5, 0.25, 0.1), 1.6));
    for (bool extended : {false, true}) {
        const Raster r = rasterize(layout(lamp, {4, 4}, defaultTextMeasurer()).displayList, {.scale = 1, .extendedRange = extended}).value();
        const auto p = pixel(r, 2, 2);
        if (!extended) {
            EXPECT_NEAR(p.r, 0.5 * 255, 1);
            EXPECT_NEAR(p.g, 0.25 * 255, 1);
            EXPECT_NEAR(p.b, 0.1 * 255, 1);
        } else {
            EXPECT_GT(p.r, 140);
            EXPECT_GT(p.g, 75);
        }
    }
}

TEST(Golden, UnknownSymbolNamesTakeNoSpaceAndDrawNothing) {
    const View withUnknown = HStack(VerticalAlignment::center, 0, {Image("no.such.symbol"), Text("A").font(mono(10)), Image("")});
    const View plain = HStack(VerticalAlignment::center, 0, {Text("A").font(mono(10))});
    const auto a = layout(withUnknown, {40, 20}, defaultTextMeasurer());
    const auto b = layout(plain, {40, 20}, defaultTextMeasurer());
    EXPECT_EQ(a.displayList.items.size(), b.displayList.items.size());
    EXPECT_TRUE(rasterize(a.displayList, {}).value().data == rasterize(b.displayList, {}).value().data);
    EXPECT_FALSE(render(Image("missing"), {20, 20}, ImageFormat::png, {}).value().empty());
}

}  // namespace
