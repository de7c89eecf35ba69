#pragma once
#include <string>

#include "snapshot/Snapshot.hpp"
#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// Three mini gauges stacked: GPU load, memory in use and disk space used, each with its detail
// line and colour taken from the snapshot. `diameter` sizes every ring and the spacing between
// them (a fifth of it).
struct MiniGauges {
    Snapshot s;
    double diameter = 0;

    static constexpr const char* typeName = "MiniGauges";

    // "10-CORE", or "GPU" when the core count is not reported.
    std::string gpuDetail() const;
    // Used ÷ installed when installed is above 0, else 0.
    double memoryFraction() const;
    std::string memoryDetail() const;  // "14.9/18G"
    // Red from pressure 4, green at 1 or less, amber for 2 and 3.
    ui::Color memoryColor() const;
    // 1 − free ÷ capacity when the capacity is above 0, else 0.
    double diskFraction() const;
    std::string diskDetail() const;  // "24G FREE"

    ui::View body() const;
};

}  // namespace orvax
