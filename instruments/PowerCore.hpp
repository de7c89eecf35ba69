#pragma once
#include <string>

#include "snapshot/Snapshot.hpp"
#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// The "POWER CORE" panel: the power status on the title row, the charge as a large percentage
// beside twenty battery cells, both coloured by charge level and power source, and, when
// `showStats`, a row of four statistics (flow, system power, health, cycles). Reads only
// `s.battery`.
struct PowerCore {
    Snapshot s;
    bool showStats = false;

    static constexpr const char* typeName = "PowerCore";

    // "FULL · AC", "CHARGING · 68W · 1:00", "AC · HOLD" or "DISCHARGE · 2:05", in that order of
    // precedence; the time part only for 1...5999 minutes.
    static std::string status(const Snapshot::Battery& b);
    // Green on mains or above 30 %, amber above 15 %, else red.
    static ui::Color levelColor(const Snapshot::Battery& b);
    static ui::Color flowColor(const Snapshot::Battery& b);    // green from 0 W, amber below (and NaN)
    static ui::Color healthColor(const Snapshot::Battery& b);  // green from 0.8, amber below (and NaN)

    ui::View body() const;

private:
    static ui::View stat(const std::string& label, const std::string& value, const ui::Color& color);
};

}  // namespace orvax
