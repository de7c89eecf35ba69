// Whole records from fixture machines, each from two readings two seconds apart.
#include <gtest/gtest.h>

#include <fstream>

#include "companion/Sampler.hpp"
#include "tests/companion/MachineTree.hpp"

namespace orvax::companion {
namespace {

using testing::MachineTree;

struct Readings {
    Snapshot first, second;
};

Readings sampleTwice(const MachineTree& tree) {
    double t = 100;
    Sampler sampler(tree.options(&t));
    Readings r;
    r.first = sampler.sample(false);
    tree.overlay("second");
    t = 102;
    r.second = sampler.sample();
    return r;
}

std::vector<std::pair<std::int32_t, double>> procsOf(const Snapshot& s) {
    std::vector<std::pair<std::int32_t, double>> out;
    for (const auto& p : s.procs) out.emplace_back(p.id, p.cpu);
    return out;
}

std::vector<bool> kindsOf(const Snapshot& s) {
    std::vector<bool> out;
    for (const auto& c : s.cores) out.push_back(c.isEfficiency);
    return out;
}

std::vector<double> loadsOf(const Snapshot& s) {
    std::vector<double> out;
    for (const auto& c : s.cores) out.push_back(c.load);
    return out;
}

void expectEncodes(const Snapshot& s) {
    const auto text = encodeSnapshot(s);
    ASSERT_TRUE(text) << text.error();
    const auto back = decodeSnapshot(*text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, s);
}

TEST(Machines, IntelHybridLaptopOnBattery) {
    MachineTree tree("intel-laptop");
    const auto [first, s] = sampleTwice(tree);
    EXPECT_EQ(first.cpu, 0);
    EXPECT_TRUE(first.procs.empty());

    EXPECT_EQ(s.timestamp, foundation::Date{800000102});
    EXPECT_EQ(s.chip, "12th Gen Intel Core i7-1260P");
    EXPECT_DOUBLE_EQ(s.cpu, 0.25);
    EXPECT_EQ(loadsOf(s), (std::vector<double>{0.5, 0.3, 0.2, 0}));
    EXPECT_EQ(kindsOf(s), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(s.eCores(), 2);
    EXPECT_EQ(s.gpu, 0);
    EXPECT_EQ(s.gpuCores, 0);
    EXPECT_DOUBLE_EQ(s.memTotalGB, 16);
    EXPECT_DOUBLE_EQ(s.memUsedGB, 12);
    EXPECT_EQ(s.memPressure, 2);  // some avg10 12.5 %
    EXPECT_DOUBLE_EQ(s.diskTotalGB, 494);
    EXPECT_DOUBLE_EQ(s.diskFreeGB, 24);
    EXPECT_DOUBLE_EQ(s.cpuTemp, 63);     // the two cores; the package only counts for the peak
    EXPECT_DOUBLE_EQ(s.cpuTempMax, 85);  // acpitz's 99 is not a CPU sensor
    EXPECT_DOUBLE_EQ(s.ssdTemp, 41.85);
    EXPECT_DOUBLE_EQ(s.batteryTemp, 31.2);
    EXPECT_EQ(s.thermalState, 1);  // max equals crit (100): fair from 80
    const Snapshot::Battery battery{.percent = 67, .cycles = 459, .timeRemaining = 150, .adapterW = 0, .health = 0.9,
                                    .watts = -12, .systemLoadW = 12, .charging = false, .onAC = false, .full = false};
    EXPECT_EQ(s.battery, battery);  // the mouse's battery (scope Device) is not the machine's
    EXPECT_DOUBLE_EQ(s.netDown, 1'000'000);  // lo, docker0 and the veth are not counted
    EXPECT_DOUBLE_EQ(s.netUp, 62'000);
    EXPECT_EQ(s.netDownHistory.back(), 1'000'000);
    // 300 ticks in 2 s at 100 Hz is 150 % of a core; pid 500 was reused (new start time) and
    // counts all of its 60 ticks; 700 vanished, 800 is garbage, 900 used nothing.
    EXPECT_EQ(procsOf(s), (std::vector<std::pair<std::int32_t, double>>{{300, 150}, {200, 50}, {500, 30}, {400, 20}, {1, 1}}));
    ASSERT_EQ(s.procs.size(), 5u);
    EXPECT_EQ(s.procs[0].name, "a) (b");
    EXPECT_EQ(s.procs[2].name, "fresh");
    EXPECT_EQ(s.procs[3].name, "two\nlines");
    EXPECT_EQ(s.drives, (std::vector<std::string>{"My Passport"}));  // USB-attached, though not flagged removable
    EXPECT_TRUE(s.sleepBlockers.empty());
    EXPECT_DOUBLE_EQ(s.uptime, 1002);
    EXPECT_EQ(s.loadAvg, (std::vector<double>{1.5, 1.2, 0.9}));
    ASSERT_EQ(s.cpuHistory.size(), 60u);
    EXPECT_EQ(s.cpuHistory.back(), 0.25);
    EXPECT_EQ(s.cpuHistory[58], 0);
    EXPECT_EQ(s.tempHistory.back(), 63);
    expectEncodes(s);
}

TEST(Machines, ArmBigLittleBoard) {
    MachineTree tree("arm-board");
    const auto [first, s] = sampleTwice(tree);
    EXPECT_EQ(s.chip, "Pine64 RockPro64 v2.1");  // device-tree model; cpuinfo has no model name
    EXPECT_DOUBLE_EQ(s.cpu, 0.3);
    EXPECT_EQ(loadsOf(s), (std::vector<double>{0.1, 0.1, 0.1, 0.1, 0.6, 0.8}));
    EXPECT_EQ(kindsOf(s), (std::vector<bool>{true, true, true, true, false, false}));
    EXPECT_DOUBLE_EQ(s.memTotalGB, 4);
    EXPECT_NEAR(s.memUsedGB, 3.7, 1e-6);
    EXPECT_EQ(s.memPressure, 2);  // no PSI: 7.5 % available
    EXPECT_DOUBLE_EQ(s.cpuTemp, 62);
    EXPECT_DOUBLE_EQ(s.cpuTempMax, 62);  // the GPU zone's 90 is not the CPU
    EXPECT_EQ(s.thermalState, 1);        // 10 below the lowest passive trip point (70)
    EXPECT_EQ(s.ssdTemp, 0);
    EXPECT_EQ(s.batteryTemp, 0);
    EXPECT_EQ(s.battery, (Snapshot::Battery{.onAC = true}));
    EXPECT_DOUBLE_EQ(s.netDown, 1024);
    EXPECT_DOUBLE_EQ(s.netUp, 512);
    EXPECT_EQ(procsOf(s), (std::vector<std::pair<std::int32_t, double>>{{1, 5}}));
    EXPECT_EQ(s.drives, (std::vector<std::string>{"SDCARD"}));  // mounted twice, listed once
    expectEncodes(s);
}

TEST(Machines, DesktopWithoutBatteryOrGpuCounter) {
    MachineTree tree("desktop");
    const auto [first, s] = sampleTwice(tree);
    EXPECT_EQ(s.chip, "AMD Ryzen 7 5800X");
    EXPECT_DOUBLE_EQ(s.cpu, 0.5);
    EXPECT_EQ(loadsOf(s), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(s.eCores(), 0);
    EXPECT_EQ(s.gpu, 0);  // a card without gpu_busy_percent
    EXPECT_DOUBLE_EQ(s.memTotalGB, 32);
    EXPECT_DOUBLE_EQ(s.memUsedGB, 8);
    EXPECT_EQ(s.memPressure, 1);
    EXPECT_DOUBLE_EQ(s.cpuTemp, 55);  // Tctl and Tccd1
    EXPECT_DOUBLE_EQ(s.cpuTempMax, 58);
    EXPECT_EQ(s.thermalState, 0);  // k10temp reports no limits
    EXPECT_DOUBLE_EQ(s.ssdTemp, 38.85);
    // No battery; the package counter wrapped and still gives 100 J in 2 s.
    EXPECT_EQ(s.battery, (Snapshot::Battery{.systemLoadW = 50, .onAC = true}));
    EXPECT_DOUBLE_EQ(s.netDown, 5'000'000);  // the bridge is not counted
    EXPECT_DOUBLE_EQ(s.netUp, 1000);
    EXPECT_EQ(procsOf(s), (std::vector<std::pair<std::int32_t, double>>{{42, 20}}));
    EXPECT_TRUE(s.drives.empty());
    EXPECT_EQ(s.loadAvg, (std::vector<double>{4, 3, 2}));
    expectEncodes(s);
}

TEST(Machines, BareVm) {
    MachineTree tree("vm");
    const auto [first, s] = sampleTwice(tree);
    EXPECT_EQ(s.chip, "QEMU Virtual CPU version 2.5+");
    EXPECT_DOUBLE_EQ(s.cpu, 0.1);
    EXPECT_EQ(loadsOf(s), (std::vector<double>{0.1}));
    EXPECT_EQ(s.memPressure, 4);  // 2.5 % available, no PSI
    EXPECT_EQ(s.cpuTemp, 0);
    EXPECT_EQ(s.cpuTempMax, 0);
    EXPECT_EQ(s.ssdTemp, 0);
    EXPECT_EQ(s.thermalState, 0);
    EXPECT_EQ(s.battery, (Snapshot::Battery{.onAC = true}));
    EXPECT_EQ(s.netDown, 0);  // the counters went back (a reset): no rate rather than a huge one
    EXPECT_EQ(s.netUp, 0);
    EXPECT_TRUE(s.procs.empty());
    EXPECT_TRUE(s.drives.empty());
    EXPECT_DOUBLE_EQ(s.uptime, 62.5);
    expectEncodes(s);
}

TEST(Machines, CountersGoingBackGiveNoLoad) {
    MachineTree tree("intel-laptop");
    double t = 100;
    Sampler sampler(tree.options(&t));
    tree.overlay("second");
    sampler.sample(false);
    tree.overlay("first");
    t = 102;
    const Snapshot s = sampler.sample();
    EXPECT_EQ(s.cpu, 0);
    EXPECT_EQ(loadsOf(s), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(s.netDown, 0);
    EXPECT_EQ(s.netUp, 0);
    for (const auto& p : s.procs) EXPECT_GE(p.cpu, 0) << p.name;
    expectEncodes(s);
}

// Every file of a machine replaced by something a broken or hostile source might hold: the
// sampler keeps going and every record still makes a valid document.
TEST(Machines, GarbageInAnyFileStillGivesAValidDocument) {
    const std::string garbage[] = {"", "abc\n", "-5\n", "99999999999999999999999\n", "1e308\n", "nan\n",
                                   std::string("\xff\xfe\x00\x01", 4), "cpu  -1 -1 -1 -1\n", "some avg10=1e999\n"};
    MachineTree pristine("intel-laptop");
    pristine.overlay("second");
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(pristine.dir()))
        if (e.is_regular_file() && !e.is_symlink()) files.push_back(e.path().lexically_relative(pristine.dir()));
    ASSERT_GT(files.size(), 40u);
    for (const std::string& junk : garbage) {
        MachineTree tree("intel-laptop");
        double t = 100;
        Sampler sampler(tree.options(&t));
        sampler.sample(false);
        tree.overlay("second");
        for (const auto& f : files)
            if (std::filesystem::exists(tree.dir() / f)) std::ofstream(tree.dir() / f, std::ios::binary | std::ios::trunc) << junk;
        t = 102;
        const Snapshot s = sampler.sample();
        SCOPED_TRACE(::testing::PrintToString(junk));
        expectEncodes(s);
        EXPECT_GE(s.cpu, 0);
        EXPECT_LE(s.cpu, 1);
        EXPECT_EQ(s.loadAvg.size(), 3u);
        EXPECT_TRUE(s.memPressure == 1 || s.memPressure == 2 || s.memPressure == 4);
        EXPECT_GE(s.battery.percent, 0);
        EXPECT_LE(s.battery.percent, 100);
        EXPECT_GE(s.netDown, 0);
        EXPECT_LE(s.battery.health, 1);
    }
}

}  // namespace
}  // namespace orvax::companion
