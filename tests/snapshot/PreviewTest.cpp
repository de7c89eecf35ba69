/*
 * Tests Snapshot::preview(), the built-in sample record. It checks that every call returns the
 * same stored object, with a timestamp taken near the time of the test run. It also pins the
 * sample's scalar, battery, core, process and list values. Finally it checks that the four
 * 60-sample histories follow sine and cosine curves exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "snapshot/Snapshot.hpp"
#include "tests/snapshot/Fixture.hpp"

namespace orvax {
namespace {

// Copies from two calls compare equal and share one address, so the record is built once and kept,
// and its timestamp does not move between calls.
TEST(Preview, SameValueOnEveryUse) {
    const Snapshot first = Snapshot::preview();
    const Snapshot second = Snapshot::preview();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.timestamp, second.timestamp);
    EXPECT_EQ(&Snapshot::preview(), &Snapshot::preview());
    // The timestamp must lie within 600 seconds of now.
    EXPECT_NEAR(first.timestamp.sinceReferenceDate, foundation::Date::now().sinceReferenceDate, 600);
}

TEST(Preview, ScalarsAndBattery) {
    const Snapshot& s = Snapshot::preview();
    EXPECT_EQ(s.chip, "Apple M3 Pro");
    EXPECT_EQ(s.cpu, 0.42);
    EXPECT_EQ(s.gpu, 0.31);
    EXPECT_EQ(s.gpuCores, 14);
    EXPECT_EQ(s.memUsedGB, 14.9);
    EXPECT_EQ(s.memTotalGB, 18);
    EXPECT_EQ(s.memPressure, 1);
    EXPECT_EQ(s.diskFreeGB, 24);
    EXPECT_EQ(s.diskTotalGB, 494);
    EXPECT_EQ(s.cpuTemp, 55);
    EXPECT_EQ(s.cpuTempMax, 58);
    EXPECT_EQ(s.ssdTemp, 45);
    EXPECT_EQ(s.batteryTemp, 37);
    EXPECT_EQ(s.thermalState, 0);
    EXPECT_EQ(s.netDown, 700000);
    EXPECT_EQ(s.netUp, 62000);
    EXPECT_EQ(s.uptime, 42000);
    EXPECT_EQ(s.battery, (Snapshot::Battery{74, 459, 60, 68, 0.9, 40, 26, true, true, false}));
}

// Eleven cores, of which the first six are efficiency cores, so eCores() gives 6 and the rest give
// 11 − 6 = 5.
TEST(Preview, CoresProcsAndLists) {
    const Snapshot& s = Snapshot::preview();
    const std::vector<double> loads{0.6, 0.5, 0.4, 0.45, 0.3, 0.35, 0.7, 0.3, 0.2, 0.55, 0.15};
    ASSERT_EQ(s.cores.size(), loads.size());
    for (std::size_t i = 0; i < loads.size(); ++i) {
        EXPECT_EQ(s.cores[i].load, loads[i]) << i;
        EXPECT_EQ(s.cores[i].isEfficiency, i < 6) << i;
    }
    EXPECT_EQ(s.eCores(), 6);
    EXPECT_EQ(static_cast<std::int64_t>(s.cores.size()) - s.eCores(), 5);
    EXPECT_EQ(s.procs, (std::vector<Snapshot::Proc>{
                           {1, "WindowServer", 41}, {2, "Safari", 22}, {3, "Gemini", 18}, {4, "Finder", 6}, {5, "Mail", 3}}));
    EXPECT_EQ(s.loadAvg, (std::vector<double>{5.6, 6.1, 7.0}));
    EXPECT_EQ(s.sleepBlockers, std::vector<std::string>{"Claude"});
    EXPECT_EQ(s.drives, std::vector<std::string>{"Dulmo-SanDisk-1"});
}

// EXPECT_EQ on doubles needs bit-exact results, so preview must compute these very expressions. At
// index 0, sin(0) = 0 and cos(0) = 1, giving 0.3, 50, 300000 and 60000 + 40000 = 100000.
TEST(Preview, Histories) {
    const Snapshot& s = Snapshot::preview();
    for (const auto* h : {&s.cpuHistory, &s.tempHistory, &s.netDownHistory, &s.netUpHistory})
        ASSERT_EQ(h->size(), 60u);
    EXPECT_EQ(s.cpuHistory[9], 0.3 + 0.2 * std::sin(1.5));
    EXPECT_EQ(s.cpuHistory[0], 0.3);
    EXPECT_EQ(s.tempHistory[0], 50);
    EXPECT_EQ(s.netDownHistory[0], 300000);
    EXPECT_EQ(s.netUpHistory[0], 100000);
    EXPECT_EQ(s.tempHistory[59], 50 + 6 * std::sin(59.0 / 9));
    EXPECT_EQ(s.netDownHistory[31], 300000 + 250000 * std::sin(31.0 / 5));
    EXPECT_EQ(s.netUpHistory[44], 60000 + 40000 * std::cos(44.0 / 7));
    // The bounds follow from the amplitudes: 0.3 ± 0.2 spans [0.1, 0.5] and 60000 ± 40000 spans
    // [20000, 100000].
    for (std::size_t i = 0; i < 60; ++i) {
        EXPECT_GE(s.cpuHistory[i], 0.1);
        EXPECT_LE(s.cpuHistory[i], 0.5);
        EXPECT_GE(s.netUpHistory[i], 20000);
        EXPECT_LE(s.netUpHistory[i], 100000);
    }
}

}  // namespace
}  // namespace orvax
