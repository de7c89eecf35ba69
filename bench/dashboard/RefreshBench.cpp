// One whole refresh of the small widget, as a long-lived host does it each minute: the provider
// reads and decodes the document, the root view is built, laid out and rasterised, and the PNG is
// encoded. The second figure leaves the PNG step out.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "ui/Layout.hpp"
#include "ui/Render.hpp"
#include "widget/OrvaxProvider.hpp"
#include "widget/OrvaxWidgetView.hpp"

namespace orvax {
namespace {

namespace fs = std::filesystem;

struct Fixture {
    fs::path dir;
    host::Platform platform;
    Fixture() {
        dir = fs::temp_directory_path() / ("orvax-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        Snapshot s = Snapshot::preview();
        s.timestamp = foundation::Date::fromUnix(1'765'307'200);
        std::ofstream(dir / "snapshot.json", std::ios::binary) << encodeSnapshot(s).value();
        platform.clock = host::fixedClock(foundation::Date::fromUnix(1'765'307'260));
        platform.appGroup.containerOverride = dir;
    }
    ~Fixture() { fs::remove_all(dir); }
};

ui::Raster refresh(const Fixture& f) {
    OrvaxEntry entry;
    OrvaxProvider(f.platform).getTimeline({}, [&](host::Timeline<OrvaxEntry> t) { entry = std::move(t.entries.at(0)); });
    const ui::LayoutResult laid = ui::layout(OrvaxWidgetView{.family = host::WidgetFamily::systemSmall, .entry = entry},
                                             {170, 170}, ui::defaultTextMeasurer());
    return ui::rasterize(laid.displayList, {.scale = 2, .extendedRange = false, .cornerRadius = 22}).value();
}

void BM_SmallRefreshToPNG(benchmark::State& state) {
    const Fixture f;
    for (auto _ : state) {
        const std::string png = ui::encodePNG(refresh(f)).value();
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_SmallRefreshToPNG)->Unit(benchmark::kMillisecond);

void BM_SmallRefreshToRaster(benchmark::State& state) {
    const Fixture f;
    for (auto _ : state) {
        const ui::Raster raster = refresh(f);
        benchmark::DoNotOptimize(raster.data.data());
    }
}
BENCHMARK(BM_SmallRefreshToRaster)->Unit(benchmark::kMillisecond);

// The stages one by one, to see where a refresh goes.

OrvaxEntry timelineEntry(const Fixture& f) {
    OrvaxEntry entry;
    OrvaxProvider(f.platform).getTimeline({}, [&](host::Timeline<OrvaxEntry> t) { entry = std::move(t.entries.at(0)); });
    return entry;
}

ui::LayoutResult smallLayout(const OrvaxEntry& entry) {
    return ui::layout(OrvaxWidgetView{.family = host::WidgetFamily::systemSmall, .entry = entry}, {170, 170},
                      ui::defaultTextMeasurer());
}

void BM_StageTimeline(benchmark::State& state) {
    const Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(timelineEntry(f).snapshot.cpu);
}
BENCHMARK(BM_StageTimeline)->Unit(benchmark::kMillisecond);

void BM_StageViewAndLayout(benchmark::State& state) {
    const Fixture f;
    const OrvaxEntry entry = timelineEntry(f);
    for (auto _ : state) benchmark::DoNotOptimize(smallLayout(entry).displayList.items.size());
}
BENCHMARK(BM_StageViewAndLayout)->Unit(benchmark::kMillisecond);

void BM_StageRaster(benchmark::State& state) {
    const Fixture f;
    const ui::LayoutResult laid = smallLayout(timelineEntry(f));
    for (auto _ : state) {
        const ui::Raster raster = ui::rasterize(laid.displayList, {.scale = 2, .extendedRange = false, .cornerRadius = 22}).value();
        benchmark::DoNotOptimize(raster.data.data());
    }
}
BENCHMARK(BM_StageRaster)->Unit(benchmark::kMillisecond);

void BM_StagePNG(benchmark::State& state) {
    const Fixture f;
    const ui::Raster raster = refresh(f);
    for (auto _ : state) {
        const std::string png = ui::encodePNG(raster).value();
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_StagePNG)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvax

BENCHMARK_MAIN();
