// One whole refresh of the widget, as a long-lived host does it each minute: the provider reads
// and decodes the document, the root view is built, laid out and rasterised, and the PNG is
// encoded; for all four families in the same run. The second figure of each
// leaves the PNG step out.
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

// A family and the size it is drawn at (medium, large and extra large at the heights their
// layouts need).
struct Family {
    host::WidgetFamily family;
    ui::Size size;
};
constexpr Family small{host::WidgetFamily::systemSmall, {170, 170}};
constexpr Family medium{host::WidgetFamily::systemMedium, {364, 176}};
constexpr Family large{host::WidgetFamily::systemLarge, {364, 389}};
constexpr Family extraLarge{host::WidgetFamily::systemExtraLarge, {752, 425}};

ui::Raster refresh(const Fixture& f, Family family = small) {
    OrvaxEntry entry;
    OrvaxProvider(f.platform).getTimeline({}, [&](host::Timeline<OrvaxEntry> t) { entry = std::move(t.entries.at(0)); });
    const ui::LayoutResult laid = ui::layout(OrvaxWidgetView{.family = family.family, .entry = entry}, family.size,
                                             ui::defaultTextMeasurer());
    return ui::rasterize(laid.displayList, {.scale = 2, .extendedRange = false, .cornerRadius = 22}).value();
}

void refreshToPNG(benchmark::State& state, Family family) {
    const Fixture f;
    for (auto _ : state) {
        const std::string png = ui::encodePNG(refresh(f, family)).value();
        benchmark::DoNotOptimize(png.data());
    }
}

void refreshToRaster(benchmark::State& state, Family family) {
    const Fixture f;
    for (auto _ : state) {
        const ui::Raster raster = refresh(f, family);
        benchmark::DoNotOptimize(raster.data.data());
    }
}

void BM_SmallRefreshToPNG(benchmark::State& state) { refreshToPNG(state, small); }
BENCHMARK(BM_SmallRefreshToPNG)->Unit(benchmark::kMillisecond);
void BM_SmallRefreshToRaster(benchmark::State& state) { refreshToRaster(state, small); }
BENCHMARK(BM_SmallRefreshToRaster)->Unit(benchmark::kMillisecond);
void BM_MediumRefreshToPNG(benchmark::State& state) { refreshToPNG(state, medium); }
BENCHMARK(BM_MediumRefreshToPNG)->Unit(benchmark::kMillisecond);
void BM_MediumRefreshToRaster(benchmark::State& state) { refreshToRaster(state, medium); }
BENCHMARK(BM_MediumRefreshToRaster)->Unit(benchmark::kMillisecond);
void BM_LargeRefreshToPNG(benchmark::State& state) { refreshToPNG(state, large); }
BENCHMARK(BM_LargeRefreshToPNG)->Unit(benchmark::kMillisecond);
void BM_LargeRefreshToRaster(benchmark::State& state) { refreshToRaster(state, large); }
BENCHMARK(BM_LargeRefreshToRaster)->Unit(benchmark::kMillisecond);
void BM_ExtraLargeRefreshToPNG(benchmark::State& state) { refreshToPNG(state, extraLarge); }
BENCHMARK(BM_ExtraLargeRefreshToPNG)->Unit(benchmark::kMillisecond);
void BM_ExtraLargeRefreshToRaster(benchmark::State& state) { refreshToRaster(state, extraLarge); }
BENCHMARK(BM_ExtraLargeRefreshToRaster)->Unit(benchmark::kMillisecond);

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
