#pragma once
#include <string>

#include "snapshot/Snapshot.hpp"
#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// The compact thermal readout: three lines of caption and temperature (CPU, SSD, battery), with
// the colour scales of ThermalCells, no panel, bars, peak or thermal state.
struct ThermalStack {
    Snapshot s;

    static constexpr const char* typeName = "ThermalStack";
    ui::View body() const;

private:
    static ui::View row(const std::string& label, double value, const ui::Color& color);
};

}  // namespace orvax
