#pragma once
#include <optional>
#include <string>

#include "snapshot/Snapshot.hpp"
#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// The "THERMAL" panel, the system's thermal state on its right, over four equal cells (CPU
// average, CPU peak, SSD, battery): caption, temperature and a 2-point bar that is empty at 25 °C
// and full from 105 °C, each tinted by its warning colour.
struct ThermalCells {
    Snapshot s;

    static constexpr const char* typeName = "ThermalCells";

    // Red from 90, amber from 75, cyan from 55, else green (also no reading, NaN).
    static ui::Color temperatureColor(double celsius);
    // The battery's single threshold: amber from 40, else green.
    static ui::Color batteryColor(double celsius);
    // (t − 25) ÷ 80 clamped to 0...1; 0 for NaN.
    static double barFraction(double celsius);

    ui::View body() const;

private:
    // One cell; `warn` replaces the temperature scale by a single amber threshold.
    static ui::View cell(const std::string& label, double value, std::optional<double> warn);
};

}  // namespace orvax
