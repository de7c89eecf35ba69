#pragma once
// The four histories of the record: the last 60 samples, oldest first.
#include <filesystem>
#include <vector>

#include "foundation/Date.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax::companion {

// Always `length` values, oldest first; before that many samples were taken the oldest places
// hold 0 (no reading), so the graphs keep their time scale from the first sample on.
class History {
public:
    static constexpr std::size_t length = 60;

    History() : values_(length, 0.0) {}
    // Takes the last `length` values of `earlier` (non-finite or negative ones as 0).
    void seed(const std::vector<double>& earlier);
    void push(double value);
    const std::vector<double>& values() const { return values_; }

private:
    std::vector<double> values_;
};

struct Histories {
    History cpu, temp, netDown, netUp;

    // Appends the sample's cpu, cpuTemp, netDown and netUp and copies the four arrays into it.
    void record(Snapshot& s);
    // Seeds from a document written less than `maxAge` seconds before (or after) `now`, so a
    // restart does not blank the graphs. False, changing nothing, when there is no such document.
    bool seedFrom(const std::filesystem::path& document, foundation::Date now, double maxAge = 180);
};

}  // namespace orvax::companion
