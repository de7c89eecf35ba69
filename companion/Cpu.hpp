#pragma once
// Processor load from /proc/stat deltas, the kind of each core, and the processor's name.
#include <cstdint>
#include <string>
#include <vector>

#include "companion/Root.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax::companion {

// Kernel CPU numbers ("0-3,8,10-11") as a list; malformed parts are skipped.
std::vector<int> parseCpuList(std::string_view text);
// A model name without trademark marks, clock suffix or repeated spaces
// ("Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz" gives "Intel Core i7-8550U").
std::string tidyChipName(std::string_view name);

// Samples total and per-core load. The first reading has nothing to compare with and gives 0;
// a counter that went backwards (a core taken offline and back) also gives 0 for that sample.
class CpuSource {
public:
    explicit CpuSource(const Root& root);

    // Reads /proc/stat and fills `cpu` and `cores`.
    void sample(Snapshot& s);
    // "model name" of /proc/cpuinfo, else the device-tree model; empty when neither exists.
    std::string chipName() const;
    // Efficiency cores, by kernel CPU number: Intel's hybrid `cpu_atom` list, else on ARM each
    // CPU whose `cpu_capacity` is below the largest. Empty when all cores are alike.
    std::vector<int> efficiencyCpus() const;

private:
    struct Times {
        std::uint64_t busy = 0, total = 0;
    };
    const Root& root_;
    SourceFile stat_;
    std::string buffer_;
    bool primed_ = false;
    Times all_;
    std::vector<int> ids_;        // kernel CPU numbers of the per-core lines, in order
    std::vector<Times> cores_;
    std::vector<int> efficiency_;
    std::vector<int> idsNow_;
    std::vector<Times> coresNow_;
};

}  // namespace orvax::companion
