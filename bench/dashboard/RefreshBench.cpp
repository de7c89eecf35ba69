// One whole refresh of the widget as a long-lived host does it: the provider reads and decodes
// the document, the root view is built and laid out, then drawn to PNG bytes (`png`, as `watch`
// writes them) or into a kept cairo surface (`frame`, as the window draws). Every family of the
// table below runs in the same program, beside the yardstick: cairo's own PNG writer on the same
// frame. Quote ratios between rows of one run.
//
//   BM_Refresh/<family>/png, /frame        the document alternates between two records that
//                                          differ in every live value, as the companion's do;
//                                          `redrawn` is the share of pixels drawn again
//   BM_Refresh/<family>/png/unchanged, ... the same record every time: the host compares display
//                                          lists and draws nothing
//   BM_CairoWriteToPng/<family>            cairo_surface_write_to_png of the frame
//   BM_Live/<family>/frame                 the window's view of a minute of records from
//                                          successive seconds, none repeated: the gauge's rings
//                                          turn with the clock and every value drifts, as in a
//                                          window fed at 1 Hz
//   BM_Scale/<family>/frame/<k>            a changing refresh at scale 1, 2, 4 and 8
//   BM_Huge/<family>/frame                 a changing refresh of records with 10^4 processes and
//                                          10^4 history samples
//   BM_Stage/<family>/...                  the steps one by one, to see where a refresh goes
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "ui/Layout.hpp"
#include "ui/Render.hpp"
#include "widget/OrvaxProvider.hpp"
#include "widget/OrvaxWidgetView.hpp"

namespace orvax {
namespace {

namespace fs = std::filesystem;

// The families measured, one line each.
struct Family {
    const char* name;
    host::WidgetFamily family;
};
constexpr std::array families = {
    Family{"small", host::WidgetFamily::systemSmall},
    Family{"medium", host::WidgetFamily::systemMedium},
    Family{"large", host::WidgetFamily::systemLarge},
    Family{"extraLarge", host::WidgetFamily::systemExtraLarge},
};

constexpr double widgetCornerRadius = 22;
const auto recordTime = foundation::Date::fromUnix(1'765'307'200);

// A history one sample on: the oldest goes, `v` comes last.
void push(std::vector<double>& h, double v) {
    if (!h.empty()) h.erase(h.begin());
    h.push_back(v);
}

// The sample one second later, as the companion writes it: histories move on by one sample and
// every live value changes.
Snapshot nextSecond(Snapshot s) {
    s.timestamp = foundation::Date::fromUnix(recordTime.unixTime() + 1);
    s.cpu = s.cpu * 0.7 + 0.11;
    for (auto& c : s.cores) c.load = 1 - c.load;
    push(s.cpuHistory, s.cpu);
    push(s.tempHistory, s.cpuTemp + 3);
    s.gpu = s.gpu * 0.5 + 0.2;
    s.memUsedGB += 0.7;
    s.cpuTemp += 3;
    s.ssdTemp += 1;
    s.netDown = s.netDown * 1.9 + 1e5;
    s.netUp = s.netUp * 0.4 + 2e4;
    push(s.netDownHistory, s.netDown);
    push(s.netUpHistory, s.netUp);
    for (auto& p : s.procs) p.cpu = p.cpu * 0.6 + 3;
    s.battery.watts += 1.5;
    s.uptime += 1;
    return s;
}

// A minute of the companion's records, one a second: every value drifts and no record comes back
// within the minute, so nothing of one second is kept for a later one unless it stays put.
std::vector<Snapshot> liveMinute(const Snapshot& first) {
    std::vector<Snapshot> minute{first};
    auto wave = [](double base, double amplitude, double k) { return std::clamp(base + amplitude * std::sin(k), 0.0, 1.0); };
    for (int k = 1; k < 60; ++k) {
        Snapshot s = minute.back();
        s.timestamp = foundation::Date::fromUnix(recordTime.unixTime() + k);
        s.cpu = wave(first.cpu, 0.15, 0.9 * k);
        for (std::size_t i = 0; i < s.cores.size(); ++i) s.cores[i].load = wave(first.cores[i].load, 0.25, 0.7 * k + double(i));
        push(s.cpuHistory, s.cpu);
        s.cpuTemp = first.cpuTemp + 4 * std::sin(0.3 * k);
        push(s.tempHistory, s.cpuTemp);
        s.gpu = wave(first.gpu, 0.2, 1.3 * k);
        s.memUsedGB = first.memUsedGB + 0.8 * std::sin(0.2 * k);
        s.ssdTemp = first.ssdTemp + std::sin(0.1 * k);
        s.netDown = first.netDown * (1 + 0.6 * std::sin(1.1 * k));
        s.netUp = first.netUp * (1 + 0.6 * std::cos(0.8 * k));
        push(s.netDownHistory, s.netDown);
        push(s.netUpHistory, s.netUp);
        for (std::size_t i = 0; i < s.procs.size(); ++i)
            s.procs[i].cpu = first.procs[i].cpu * (1 + 0.3 * std::sin(0.5 * k + double(i)));
        s.battery.watts = first.battery.watts + std::sin(0.4 * k);
        s.uptime = first.uptime + k;
        minute.push_back(std::move(s));
    }
    return minute;
}

// Histories and processes grown to `n` each, far beyond what any layout shows.
Snapshot huge(Snapshot s, std::size_t n) {
    for (auto* h : {&s.cpuHistory, &s.tempHistory, &s.netDownHistory, &s.netUpHistory}) {
        const std::vector<double> base = *h;
        h->resize(n);
        for (std::size_t i = 0; i < n; ++i) (*h)[i] = base[i % base.size()];
    }
    const auto procs = s.procs;
    s.procs.clear();
    for (std::size_t i = 0; i < n; ++i) {
        Snapshot::Proc p = procs[i % procs.size()];
        p.id = static_cast<std::int32_t>(i + 1);
        p.cpu = static_cast<double>(i % 997) / 10;
        s.procs.push_back(p);
    }
    return s;
}

// Containers holding one record each, and the platform a host would hand the provider.
class Documents {
public:
    // `age`: each record is read this many seconds after its own time stamp, as a window fed at
    // 1 Hz reads them; without it, all are read at one moment a minute after the first.
    explicit Documents(const std::vector<Snapshot>& records, std::optional<double> age = {}) {
        root_ = fs::temp_directory_path() / ("orvax-bench-" + std::to_string(::getpid()) + "-" + std::to_string(serial_++));
        for (std::size_t i = 0; i < records.size(); ++i) {
            const fs::path dir = root_ / std::to_string(i);
            fs::create_directories(dir);
            std::ofstream(dir / "snapshot.json", std::ios::binary) << encodeSnapshot(records[i]).value();
            host::Platform platform;
            platform.clock = host::fixedClock(
                foundation::Date::fromUnix(age ? records[i].timestamp.unixTime() + *age : recordTime.unixTime() + 60));
            platform.appGroup.containerOverride = dir;
            platforms_.push_back(std::move(platform));
        }
    }
    ~Documents() { fs::remove_all(root_); }
    Documents(const Documents&) = delete;
    Documents& operator=(const Documents&) = delete;

    // The platform of the n-th refresh: the records take turns.
    const host::Platform& platform(std::size_t n) const { return platforms_[n % platforms_.size()]; }

private:
    static inline int serial_ = 0;
    fs::path root_;
    std::vector<host::Platform> platforms_;
};

Snapshot sample() {
    Snapshot s = Snapshot::preview();
    s.timestamp = recordTime;
    return s;
}

enum class Host { widget, window };

// What the provider gives and the widget draws for one refresh, laid out for `scale`. The window
// shows live data: its gauge turns with the record's clock and its controls show.
ui::DisplayList displayList(const host::Platform& platform, host::WidgetFamily family, double scale, Host host = Host::widget) {
    OrvaxEntry entry;
    OrvaxProvider(platform).getTimeline({}, [&](host::Timeline<OrvaxEntry> t) { entry = std::move(t.entries.at(0)); });
    OrvaxWidgetView view{.family = family, .entry = entry};
    if (host == Host::window) {
        view.live = true;
        view.actions = {.close = [] {}, .eject = [](std::string) {}, .about = {}};
    }
    return ui::layout(view, host::displaySize(family), ui::defaultTextMeasurer(), scale).displayList;
}

ui::RenderOptions options(double scale) {
    return {.scale = scale, .extendedRange = false, .cornerRadius = widgetCornerRadius};
}

// A window's surface: kept between frames, cleared and drawn into each time.
class Surface {
public:
    Surface(ui::Size size, double scale)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(size.width * scale)),
                                              static_cast<int>(std::ceil(size.height * scale)))),
          cr_(cairo_create(surface_)) {}
    ~Surface() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    void draw(const ui::DisplayList& list, double scale) {
        cairo_save(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr_);
        cairo_restore(cr_);
        ui::draw(cr_, list, options(scale)).value();
        cairo_surface_flush(surface_);
    }
    cairo_surface_t* surface() const { return surface_; }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

enum class Output { png, frame };

constexpr std::size_t warmUp = 4;

// Refreshes as a host does: a display list equal to the last one is not drawn again, and a kept
// canvas redraws only the pixels of what changed (the window shows it; `watch` encodes it).
void refresh(benchmark::State& state, const Documents& docs, host::WidgetFamily family, Output output, double scale,
             Host host = Host::widget) {
    ui::Canvas canvas;
    std::optional<ui::DisplayList> last;
    std::size_t n = 0, drawn = 0;
    double redrawn = 0;
    // A host's first frames draw everything and make its kept images: they are start-up (the cold
    // start measures it), and at scale 8 a handful of timed refreshes would weigh them heavily.
    for (; n < warmUp; ++n) {
        ui::DisplayList list = displayList(docs.platform(n), family, scale, host);
        if (!last || !(list == *last)) canvas.update(list, options(scale)).value();
        last = std::move(list);
    }
    n = 0;
    for (auto _ : state) {
        ui::DisplayList list = displayList(docs.platform(n++), family, scale, host);
        if (last && list == *last) continue;
        ++drawn;
        const std::vector<ui::PixelBox> changed = canvas.update(list, options(scale)).value();
        for (const ui::PixelBox& b : changed)
            redrawn += static_cast<double>(b.width) * b.height / (static_cast<double>(canvas.raster().width) * canvas.raster().height);
        if (output == Output::png) {
            const std::string png = ui::encodePNG(canvas.raster()).value();
            benchmark::DoNotOptimize(png.data());
        } else {
            benchmark::DoNotOptimize(canvas.raster().data.data());
        }
        last = std::move(list);
    }
    state.counters["drawn"] = benchmark::Counter(static_cast<double>(drawn) / static_cast<double>(n));
    // The share of the canvas's pixels drawn again, per refresh that drew.
    state.counters["redrawn"] = benchmark::Counter(drawn ? redrawn / static_cast<double>(drawn) : 0);
}

cairo_status_t discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

void cairoWriteToPng(benchmark::State& state, host::WidgetFamily family) {
    const Documents docs({sample()});
    Surface surface(host::displaySize(family), 2);
    surface.draw(displayList(docs.platform(0), family, 2), 2);
    for (auto _ : state) benchmark::DoNotOptimize(cairo_surface_write_to_png_stream(surface.surface(), discard, nullptr));
}

// The steps of a refresh one by one: provider, view and layout, raster, PNG.
void stages(const Documents& docs, const std::string& name, host::WidgetFamily family) {
    auto entry = [&docs] {
        OrvaxEntry e;
        OrvaxProvider(docs.platform(0)).getTimeline({}, [&](host::Timeline<OrvaxEntry> t) { e = std::move(t.entries.at(0)); });
        return e;
    };
    auto add = [&](const char* stage, auto body) {
        benchmark::RegisterBenchmark(("BM_Stage/" + name + "/" + stage).c_str(), body)->Unit(benchmark::kMillisecond);
    };
    add("timeline", [=](benchmark::State& s) {
        for (auto _ : s) benchmark::DoNotOptimize(entry().snapshot.cpu);
    });
    add("layout", [=](benchmark::State& s) {
        const OrvaxEntry e = entry();
        for (auto _ : s)
            benchmark::DoNotOptimize(
                ui::layout(OrvaxWidgetView{.family = family, .entry = e}, host::displaySize(family), ui::defaultTextMeasurer())
                    .displayList.items.size());
    });
    // Two records taking turns, as for a refresh.
    add("raster", [=, &docs](benchmark::State& s) {
        const ui::DisplayList lists[] = {displayList(docs.platform(0), family, 2), displayList(docs.platform(1), family, 2)};
        std::size_t n = 0;
        for (auto _ : s) benchmark::DoNotOptimize(ui::rasterize(lists[n++ % 2], options(2)).value().data.data());
    });
    add("png", [=, &docs](benchmark::State& s) {
        const ui::Raster raster = ui::rasterize(displayList(docs.platform(0), family, 2), options(2)).value();
        for (auto _ : s) benchmark::DoNotOptimize(ui::encodePNG(raster).value().data());
    });
}

void registerAll() {
    const Snapshot a = sample(), b = nextSecond(a);
    // Built once, here, so that the file writes stay out of every timing; removed at exit.
    static const Documents changing({a, b}), unchanged({a}), hugeChanging({huge(a, 10'000), huge(b, 10'000)}),
        live(liveMinute(a), 0.5);
    for (const Family& f : families) {
        const std::string name = f.name;
        const auto family = f.family;
        for (const auto& [suffix, output] : {std::pair{"png", Output::png}, std::pair{"frame", Output::frame}}) {
            benchmark::RegisterBenchmark(("BM_Refresh/" + name + "/" + suffix).c_str(), [=](benchmark::State& s) {
                refresh(s, changing, family, output, 2);
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Refresh/" + name + "/" + suffix + "/unchanged").c_str(),
                                         [=](benchmark::State& s) { refresh(s, unchanged, family, output, 2); })
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("BM_CairoWriteToPng/" + name).c_str(),
                                     [=](benchmark::State& s) { cairoWriteToPng(s, family); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const Family& f : families) {
        const auto family = f.family;
        for (double scale : {1, 2, 4, 8})
            benchmark::RegisterBenchmark(("BM_Scale/" + std::string(f.name) + "/frame/" + std::to_string(int(scale))).c_str(),
                                         [=](benchmark::State& s) { refresh(s, changing, family, Output::frame, scale); })
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Live/" + std::string(f.name) + "/frame").c_str(),
                                     [=](benchmark::State& s) { refresh(s, live, family, Output::frame, 2, Host::window); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Huge/" + std::string(f.name) + "/frame").c_str(),
                                     [=](benchmark::State& s) { refresh(s, hugeChanging, family, Output::frame, 2); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const Family& f : families) stages(changing, f.name, f.family);
}

}  // namespace
}  // namespace orvax

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    orvax::registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
