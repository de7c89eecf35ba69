// One whole timeline request as the host makes it: locate, read, decode, judge, answer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "snapshot/Snapshot.hpp"
#include "widget/OrvaxProvider.hpp"

namespace {

using namespace orvax;

class Container {
public:
    Container() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvax-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    ~Container() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

OrvaxProvider providerFor(const std::filesystem::path& dir) {
    host::Platform platform{.clock = host::fixedClock(foundation::Date::fromUnix(1765307200))};
    platform.appGroup.containerOverride = dir;
    return OrvaxProvider(platform);
}

void runTimelines(benchmark::State& state, const OrvaxProvider& provider) {
    for (auto _ : state) {
        provider.getTimeline({}, [](host::Timeline<OrvaxEntry> t) { benchmark::DoNotOptimize(t.entries.data()); });
    }
}

// A real document: the sample record with its 60-sample histories, as the companion writes it.
void BM_TimelineFromFile(benchmark::State& state) {
    Container c;
    Snapshot s = Snapshot::preview();
    s.timestamp = foundation::Date::fromUnix(1765307200 - 20);
    const std::string doc = encodeSnapshot(s).value();
    std::ofstream(c.dir / "snapshot.json", std::ios::binary) << doc;
    runTimelines(state, providerFor(c.dir));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
    state.counters["documentBytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_TimelineFromFile);

// The fallback: no file in the container, so the sample record, offline.
void BM_TimelineMissingFile(benchmark::State& state) {
    Container c;
    runTimelines(state, providerFor(c.dir));
}
BENCHMARK(BM_TimelineMissingFile);

// The fallback after a failed decode: a document that lacks one member at the end.
void BM_TimelineInvalidDocument(benchmark::State& state) {
    Container c;
    std::string doc = encodeSnapshot(Snapshot::preview()).value();
    const auto at = doc.find("\"uptime\"");
    if (at != std::string::npos) doc[at + 1] = 'U';
    std::ofstream(c.dir / "snapshot.json", std::ios::binary) << doc;
    runTimelines(state, providerFor(c.dir));
}
BENCHMARK(BM_TimelineInvalidDocument);

}  // namespace

BENCHMARK_MAIN();
