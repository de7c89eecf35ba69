#pragma once
#include <cstdint>
#include <string>

#include "snapshot/Snapshot.hpp"
#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// The "ACTIVE PROCESSES" panel: the first `count` processes in array order, each a row of its
// name (cut to one line), a 70-point load bar and its CPU percent, coloured by load. The list
// always claims `count` × 15 points of height, however many processes there are; a negative
// count shows nothing.
struct ProcessList {
    Snapshot s;
    std::int64_t count = 0;

    static constexpr const char* typeName = "ProcessList";

    // Red from 90 %, amber from 50 %, else cyan (also NaN).
    static ui::Color rowColor(double cpu);
    // cpu ÷ 100 limited to 0...1: a negative or NaN usage would draw the bar outside its track.
    static double barFraction(double cpu);
    // "%5.1f": " 41.0", "  3.5", "100.0".
    static std::string valueText(double cpu);
    // The rows shown and the rows the height is claimed for.
    std::size_t shownRows() const;
    std::size_t claimedRows() const;

    ui::View body() const;
};

}  // namespace orvax
