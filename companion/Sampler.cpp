#include "companion/Sampler.hpp"

#include "companion/Inhibitors.hpp"

namespace orvax::companion {

Sampler::Sampler(SamplerOptions options)
    : options_(std::move(options)),
      root_(options_.root),
      bus_(options_.useBus ? std::make_unique<Bus>(options_.busAddress) : nullptr),
      cpu_(root_),
      memory_(root_),
      gpu_(root_),
      thermal_(root_),
      power_(root_),
      net_(root_),
      system_(root_),
      procs_(root_),
      drives_(root_, bus_.get()),
      chip_(cpu_.chipName()) {}

Snapshot Sampler::sample(bool record) {
    const double now = root_.now();
    if (!discovered_) {
        discovered_ = now;
    } else if (now - *discovered_ >= discoverSeconds) {
        discovered_ = now;
        gpu_.discover();
        thermal_.discover();
        power_.discover();
        net_.discover();
    }
    Snapshot s;
    s.timestamp = root_.date();
    s.chip = chip_;
    cpu_.sample(s);
    memory_.sample(s);
    gpu_.sample(s);
    thermal_.sample(s);
    power_.sample(s);
    net_.sample(s);
    system_.sample(s);
    // The first two scans prime and give a first ranking; then one per window, with half an
    // interval of slack so that a tick that comes a little early does not wait a whole interval.
    if (procScans_ < 2 || now - *procScan_ >= procSeconds - options_.interval / 2) {
        busiest_ = procs_.scan();
        procScan_ = now;
        ++procScans_;
    }
    s.procs = busiest_;
    s.drives = drives_.drives();
    s.sleepBlockers.clear();
    if (bus_)
        if (auto blockers = sleepBlockers(*bus_)) s.sleepBlockers = std::move(*blockers);
    if (record) histories_.record(s);
    return s;
}

}  // namespace orvax::companion
