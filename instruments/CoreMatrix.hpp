#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "snapshot/Snapshot.hpp"
#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// The "CORE MATRIX" panel: one ten-segment bar per core in array order, efficiency cores cyan
// and performance cores violet, a bar above 90 % load amber, each labelled with its kind and its
// number among the cores of that kind ("E1", "P1"). The note counts both kinds ("E6 · P5").
//
// The row has the width it is offered, so it holds at most maxColumns columns: beyond that,
// consecutive cores of one kind fold into groups of the smallest size that fits, each shown as one
// column with the busiest load of the group, labelled by its kind alone (a number would not fit,
// nor name a single core). Only when the kinds alternate more than maxColumns times do groups
// mix kinds, taking the kind of their first core. Every core still counts, a saturated one stays
// visible, and the 4-point gaps never add up to more than the row.
struct CoreMatrix {
    Snapshot s;
    double barHeight = 0;

    static constexpr const char* typeName = "CoreMatrix";
    static constexpr std::size_t maxColumns = 32;

    struct Column {
        double load = 0;
        bool isEfficiency = false;
        std::int64_t number = 0;  // of its first core, 1-based among the cores of its kind
        std::size_t count = 1;    // cores folded into the column
        friend bool operator==(const Column&, const Column&) = default;
    };

    std::int64_t efficiencyCount() const;
    std::int64_t performanceCount() const;
    std::string trailingNote() const;  // "E6 · P5"
    // Cores per column at most: 1 up to maxColumns cores, else the smallest group that fits.
    std::size_t groupSize() const;
    std::vector<Column> columns() const;
    static ui::Color baseColor(bool isEfficiency);  // cyan or violet
    static ui::Color barColor(const Column& c);     // amber above 0.9, else the base colour
    static std::string label(const Column& c);      // "E1", "P12"; "E" for a folded column

    ui::View body() const;
};

}  // namespace orvax
