// Layout and display-list cost of a dashboard-sized scene (a few hundred nodes), beside the cost
// of just building its view tree. The measurer is a cheap fake, so text shaping is not counted.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/support/FakeTextMeasurer.hpp"
#include "ui/Layout.hpp"
#include "ui/LayoutEngine.hpp"
#include "ui/View.hpp"
#include "ui/Render.hpp"

using namespace ui;

namespace {

const Color cyan = Color::sRGB(0.22, 0.95, 1);
const Color dim = Color::sRGB(0.5, 0.6, 0.7);

View row(int i) {
    return HStack(VerticalAlignment::firstTextBaseline, 6, {
        Rectangle().fill(boost(cyan, 2)).frame({.width = 3, .height = 8}),
        TextVerbatim("ROW " + std::to_string(i)).font(Font::system(8.5, FontWeight::bold, FontDesign::monospaced))
            .tracking(1.8).lineLimit(1),
        Spacer(),
        ZStack({Circle().stroke(cyan.opacity(0.2), 2),
                Circle().trim(0, 0.1 * (i % 10)).stroke(AngularGradient{Gradient{{cyan, dim}}}, 2)
                    .rotationEffect(Angle::degrees(-90))})
            .frame({.width = 12, .height = 12}),
        Text(LocalizedStringKey("%lld%%", {i * 7 % 100})).monospacedDigit().lineLimit(1),
        Rectangle().fill(cyan.opacity(0.18)).frame({.height = 1}),
    })
        .padding(EdgeSet::horizontal(), 4)
        .background(Color::sRGB(0, 0, 0, 0.3))
        .overlay(Rectangle().stroke(cyan.opacity(0.1), 0.5));
}

View scene() {
    return VStack(HorizontalAlignment::leading, 2, {
        HStack({Text("ORVAX").tracking(3), Spacer(), Text("LIVE").foregroundStyle(cyan)}),
        HStack(VerticalAlignment::top, 8, {
            VStack(HorizontalAlignment::leading, 1, {ForEach(0, 12, row)}).frame({.maxWidth = infinity}),
            VStack(HorizontalAlignment::leading, 1, {ForEach(12, 24, row)}).frame({.maxWidth = infinity}),
        }),
    })
        .padding(18)
        .foregroundStyle(dim)
        .font(Font::system(9, FontWeight::medium, FontDesign::monospaced))
        .shadow(cyan, 2);
}

const orvax::test::FakeTextMeasurer measurer;
constexpr Size widget{752, 382};

// Floor: building the view values alone.
void BM_BuildViewTree(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(scene());
}
BENCHMARK(BM_BuildViewTree);

// Building plus layout (resolve, size, place), without the display list.
void BM_BuildAndLayout(benchmark::State& state) {
    std::size_t nodes = 0;
    for (auto _ : state) {
        detail::Engine engine(measurer);
        detail::LNode* root = engine.resolveRoot(scene());
        engine.place(root, {}, {widget.width, widget.height});
        benchmark::DoNotOptimize(root->frame);
    }
    const LayoutResult r = layout(scene(), widget, measurer);
    std::function<void(const PlacedNode&)> count = [&](const PlacedNode& n) {
        ++nodes;
        for (const auto& c : n.children) count(c);
    };
    count(r.tree);
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_BuildAndLayout);

// Everything `layout` returns: placed tree and display list.
void BM_BuildLayoutAndDisplayList(benchmark::State& state) {
    std::size_t items = 0;
    for (auto _ : state) {
        const LayoutResult r = layout(scene(), widget, measurer);
        items = r.displayList.items.size();
        benchmark::DoNotOptimize(r.displayList.items.data());
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_BuildLayoutAndDisplayList);

// The whole of `layout` with text shaped and measured by Pango (its caches warm after the first
// iteration, as in a long-lived host).
void BM_BuildLayoutAndDisplayListPango(benchmark::State& state) {
    const TextMeasurer& pango = defaultTextMeasurer();
    for (auto _ : state) {
        const LayoutResult r = layout(scene(), widget, pango);
        benchmark::DoNotOptimize(r.displayList.items.data());
    }
}
BENCHMARK(BM_BuildLayoutAndDisplayListPango);

}  // namespace
