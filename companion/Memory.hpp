#pragma once
// Memory use and pressure (/proc/meminfo, /proc/pressure/memory) and the root file system's size.
#include <optional>
#include <string>

#include "companion/Root.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax::companion {

// The pressure level from PSI, the share of the last 10 seconds in which tasks stalled on memory:
// 4 (critical) when all runnable tasks stalled at least `fullCritical` percent of the time,
// else 2 (warning) when some task stalled at least `someWarning` percent, else 1.
inline constexpr double someWarning = 10;
inline constexpr double fullCritical = 5;
// Without PSI, from the share of memory still available: below `availableCritical` 4, below
// `availableWarning` 2, else 1.
inline constexpr double availableWarning = 0.10;
inline constexpr double availableCritical = 0.05;

std::optional<std::int64_t> pressureFromPsi(std::string_view text);
// The same levels from the two shares in percent, however they were measured.
std::int64_t pressureFromStalls(double somePercent, std::optional<double> fullPercent);
std::int64_t pressureFromAvailable(double availableFraction);

class MemorySource {
public:
    explicit MemorySource(const Root& root);
    // Fills memUsedGB and memTotalGB in GiB (used = MemTotal - MemAvailable, 0 and 0 without
    // meminfo), memPressure (1 when neither source reads), diskFreeGB and diskTotalGB in
    // decimal GB (0 and 0 when statvfs fails).
    void sample(Snapshot& s);

private:
    const Root& root_;
    SourceFile meminfo_, pressure_;
    std::string buffer_;
};

}  // namespace orvax::companion
