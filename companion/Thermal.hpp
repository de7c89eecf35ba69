#pragma once
// Temperatures from hwmon and thermal zones, and the thermal state they imply.
#include <optional>
#include <string>
#include <vector>

#include "companion/Root.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax::companion {

// A sensor's own limits in degrees Celsius: `high` is hwmon's `max` or a zone's lowest passive or
// hot trip point, `critical` hwmon's `crit` or a zone's critical trip point.
struct ThermalLimits {
    std::optional<double> high, critical;
};

// The state of a sensor at `celsius` against its limits:
//   3 (critical) from `critical` on;
//   2 (serious)  from `high` on, or without a usable `high`, from 10 degrees below `critical`;
//   1 (fair)     from 10 degrees below `high`, or without it, from 20 degrees below `critical`;
//   0 otherwise, and always 0 for a sensor without limits.
// A `high` at or above `critical` is not usable (some firmware reports the same value for both).
std::int64_t thermalStateOf(double celsius, const ThermalLimits& limits);

// One CPU sensor's reading in degrees Celsius (above 0), its limits, and whether it counts in the
// average or only in the maximum (a package sensor beside per-core ones).
struct CpuTemperature {
    double celsius = 0;
    ThermalLimits limits;
    bool average = true;
};

// Fills cpuTemp (average of the averaged sensors, or the hottest when none of them read),
// cpuTempMax (the hottest), thermalState (the hottest one's state) and ssdTemp; 0 without readings.
void fillTemperatures(const std::vector<CpuTemperature>& cpu, std::optional<double> ssd, Snapshot& s);

class ThermalSource {
public:
    explicit ThermalSource(const Root& root) : root_(root) { discover(); }
    // Finds the sensors: CPU ones from the coretemp, k10temp and zenpower hwmon drivers, else
    // thermal zones whose type names the CPU or SoC; the SSD's from the nvme driver's
    // "Composite" sensor, else drivetemp.
    void discover();
    // Fills cpuTemp (average of the core sensors, or of the package sensor when there are no
    // core sensors), cpuTempMax (the hottest CPU sensor), ssdTemp and thermalState (the state of
    // the hottest CPU sensor). Every temperature is 0 and the state 0 without a reading.
    void sample(Snapshot& s);

private:
    struct Sensor {
        SourceFile input;
        ThermalLimits limits;
        bool average = true;  // counted in the average, not only in the maximum
    };
    static std::optional<double> read(SourceFile& file);
    void addZones();

    const Root& root_;
    std::vector<Sensor> cpu_;
    std::vector<CpuTemperature> readings_;
    SourceFile ssd_;
};

}  // namespace orvax::companion
