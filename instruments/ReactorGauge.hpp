#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// The round CPU gauge: a dashed outer ring and a violet sweep turning with `phase`, a 270-degree
// dial open at the bottom filled clockwise from the lower left with `value`, an inner hairline,
// and a "CPU" / percent / temperature readout. Claims a square 1.33 * diameter; every length is
// fixed or a multiple of diameter / 132.
//
// Inputs the record never carries still render: a NaN value draws no arc, a percent that does
// not fit a signed 64-bit integer reads "--", a non-finite phase leaves the rings at rest, and a
// diameter that is negative or not finite draws the gauge at diameter 0.
struct ReactorGauge {
    double value = 0;     // CPU load, 0...1
    double temp = 0;      // degrees Celsius; 0 or below: no reading
    double phase = 0;     // seconds; only the remainder modulo 360 is used
    double diameter = 0;  // of the dial, points

    static constexpr const char* typeName = "ReactorGauge";

    double dialDiameter() const;  // diameter, or 0 when it is negative or not finite
    double scale() const;         // dialDiameter() / 132
    double spin() const;          // fmod(phase, 360), keeping phase's sign; 0 for a non-finite phase
    double arc() const;           // trim end of the value arc: 0.75 * value clamped to 0...1
    ui::Color levelColor() const;
    std::optional<std::int64_t> percent() const;  // value * 100 rounded half away from zero
    std::string percentText() const;              // the percent in decimal, or "--"
    ui::Color temperatureColor() const;
    std::string temperatureText() const;          // "%.1f°C", or "--.-°C" without a reading

    ui::View body() const;
};

}  // namespace orvax
