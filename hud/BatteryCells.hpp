#pragma once
#include <cstdint>

#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// A horizontal row of equal cells filling from the left with `percent`; the lit count
// percent * count / 100 truncates toward zero. Takes the space it is offered. A count of 0 or
// below draws nothing; counts above maxCells are drawn as maxCells.
struct BatteryCells {
    std::int64_t percent = 0;
    ui::Color color;
    std::int64_t count = 0;

    static constexpr const char* typeName = "BatteryCells";
    static constexpr std::int64_t maxCells = 1024;

    std::int64_t shownCells() const;  // count limited to 0...maxCells
    // Lit cells, from the left, limited to 0...shownCells() (which leaves every cell's state as
    // the plain product would, without its overflow for huge percents).
    std::int64_t litCount() const;
    ui::View body() const;
};

}  // namespace orvax
