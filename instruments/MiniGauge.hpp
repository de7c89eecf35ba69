#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// A small ring gauge with a caption beside it: a full track, a rounded arc filling clockwise from
// 12 o'clock with `value`, the value as a whole percent inside the ring, and to the right the
// label in the gauge's colour over a dim detail line. Only the ring and the percent scale with
// `diameter`; line widths, spacings and caption sizes are fixed.
//
// A NaN value draws an empty ring, a percent without a signed 64-bit value reads "--", and a
// diameter that is negative or not finite draws the ring at diameter 0.
struct MiniGauge {
    std::string label;
    double value = 0;  // fraction; the ring clamps it to 0...1, the percent does not
    std::string detail;
    ui::Color color;
    double diameter = 0;

    static constexpr const char* typeName = "MiniGauge";

    double ringDiameter() const;                  // diameter, or 0 when negative or not finite
    double fill() const;                          // trim end of the arc: value clamped to 0...1
    std::optional<std::int64_t> percent() const;  // value * 100 rounded half away from zero
    std::string percentText() const;              // the percent in decimal, or "--"

    ui::View body() const;
};

}  // namespace orvax
