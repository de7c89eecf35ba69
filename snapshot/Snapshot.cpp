/*
 * Counts the efficiency cores and provides the sample record. makePreview fills a default Snapshot
 * with fixed values and wave-shaped histories. preview builds that record once into a
 * function-local static and hands out references to it.
 */
#include "snapshot/Snapshot.hpp"

#include <algorithm>
#include <cmath>

namespace orvax {

std::int64_t Snapshot::eCores() const {
    // count_if returns a difference type, which is converted to the int64 result.
    return std::count_if(cores.begin(), cores.end(), [](const Core& c) { return c.isEfficiency; });
}

namespace {

Snapshot makePreview() {
    Snapshot s;  // timestamp, memPressure and thermalState keep their defaults
    s.chip = "Apple M3 Pro";
    s.cpu = 0.42;

    const double loads[] = {0.6, 0.5, 0.4, 0.45, 0.3, 0.35, 0.7, 0.3, 0.2, 0.55, 0.15};
    s.cores.clear();
    // The first six of the eleven cores are efficiency cores, so eCores() on this record gives 6.
    for (std::size_t i = 0; i < std::size(loads); ++i) s.cores.push_back({.load = loads[i], .isEfficiency = i < 6});

    // Indices 0...59 exist only because each history vector starts as 60 zeros, so this bound has
    // to match that size.
    for (std::size_t i = 0; i < 60; ++i) {
        const double x = static_cast<double>(i);
        s.cpuHistory[i] = 0.3 + 0.2 * std::sin(x / 6);
        s.tempHistory[i] = 50 + 6 * std::sin(x / 9);
        // Both network traces stay positive: the download history bottoms out at 300000 − 250000 =
        // 50000, and the upload history at 20000.
        s.netDownHistory[i] = 300000 + 250000 * std::sin(x / 5);
        s.netUpHistory[i] = 60000 + 40000 * std::cos(x / 7);
    }
    s.loadAvg = {5.6, 6.1, 7.0};

    s.gpu = 0.31;
    s.gpuCores = 14;
    s.memUsedGB = 14.9;
    s.memTotalGB = 18;
    s.diskFreeGB = 24;
    s.diskTotalGB = 494;
    s.cpuTemp = 55;
    s.cpuTempMax = 58;
    s.ssdTemp = 45;
    s.batteryTemp = 37;
    s.battery = {.percent = 74,
                 .cycles = 459,
                 .timeRemaining = 60,
                 .adapterW = 68,
                 .health = 0.9,
                 .watts = 40,
                 .systemLoadW = 26,
                 .charging = true,
                 .onAC = true,
                 .full = false};
    s.netDown = 700000;
    s.netUp = 62000;
    // The processes are listed from highest to lowest CPU, so ProcessList, which takes them in
    // array order, shows the busiest first.
    s.procs = {{1, "WindowServer", 41}, {2, "Safari", 22}, {3, "Gemini", 18}, {4, "Finder", 6}, {5, "Mail", 3}};
    s.sleepBlockers = {"Claude"};
    s.drives = {"Dulmo-SanDisk-1"};
    s.uptime = 42000;
    return s;
}

}  // namespace

const Snapshot& Snapshot::preview() {
    // A function-local static: concurrent first uses block until the one build finishes.
    static const Snapshot sample = makePreview();
    return sample;
}

}  // namespace orvax
