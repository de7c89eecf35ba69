#include "hud/BatteryCells.hpp"

#include <algorithm>

namespace orvax {

std::int64_t BatteryCells::shownCells() const { return std::clamp<std::int64_t>(count, 0, maxCells); }

std::int64_t BatteryCells::litCount() const {
    const std::int64_t n = shownCells();
    if (percent >= 100) return n;  // percent * n / 100 >= n: every cell lit
    if (percent <= 0) return 0;    // the product is 0 or negative: none lit
    return percent * n / 100;
}

ui::View BatteryCells::body() const {
    const std::int64_t lit = litCount();
    return ui::HStack(ui::VerticalAlignment::center, 2, {
        ui::ForEach(0, static_cast<int>(shownCells()), [&](int i) {
            return ui::Rectangle().fill(i < lit ? ui::boost(color, 1.866066f) : color.opacity(0.12));
        }),
    });
}

}  // namespace orvax
