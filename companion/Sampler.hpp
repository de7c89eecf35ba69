#pragma once
// One reading of the whole machine as a Snapshot: every source, the process scan at its own pace,
// the histories.
#include <memory>
#include <optional>
#include <string>

#include "companion/Bus.hpp"
#include "companion/Cpu.hpp"
#include "companion/Drives.hpp"
#include "companion/Gpu.hpp"
#include "companion/History.hpp"
#include "companion/Memory.hpp"
#include "companion/Net.hpp"
#include "companion/Power.hpp"
#include "companion/Procs.hpp"
#include "companion/Root.hpp"
#include "companion/System.hpp"
#include "companion/Thermal.hpp"

namespace orvax::companion {

struct SamplerOptions {
    Root root;
    // Seconds between samples; the process scan runs every `procSeconds` regardless.
    double interval = 1;
    // logind and udisks2 over D-Bus. Off, sleepBlockers stays empty and drives come from the
    // root's /sys/block.
    bool useBus = true;
    std::optional<std::string> busAddress;  // the system bus when absent
};

class Sampler {
public:
    // Processes are ranked over this window: the scan is the costliest source by far.
    static constexpr double procSeconds = 3;
    // Sensors, batteries, GPUs and interfaces are looked for again this often (hot-plug).
    static constexpr double discoverSeconds = 30;

    explicit Sampler(SamplerOptions options);

    // Reads every source. Rates and loads are against the previous call, so the first call only
    // primes them; pass `record` false for it, which leaves the histories alone.
    Snapshot sample(bool record = true);
    Histories& histories() { return histories_; }

private:
    SamplerOptions options_;
    const Root& root_;
    std::unique_ptr<Bus> bus_;
    CpuSource cpu_;
    MemorySource memory_;
    GpuSource gpu_;
    ThermalSource thermal_;
    PowerSource power_;
    NetSource net_;
    SystemSource system_;
    ProcSource procs_;
    DriveSource drives_;
    Histories histories_;
    std::string chip_;
    std::vector<Snapshot::Proc> busiest_;
    std::optional<double> procScan_, discovered_;
    int procScans_ = 0;
};

}  // namespace orvax::companion
