/*
 * Draws a vertical segment meter that lights segments from the bottom in proportion to a clamped
 * value.
 */
#include "hud/SegmentBar.hpp"

#include <algorithm>
#include <cmath>

namespace orvax {

std::int64_t SegmentBar::shownSegments() const { return std::clamp<std::int64_t>(segments, 0, maxSegments); }

std::int64_t SegmentBar::litCount() const {
    double v = value;
    if (v > 1) v = 1;
    if (!(v > 0)) v = 0;  // also a NaN
    // A value of 0.01 over 10 segments gives ceil(0.1) = 1 lit segment.
    return static_cast<std::int64_t>(std::ceil(v * static_cast<double>(shownSegments())));
}

ui::View SegmentBar::body() const {
    const std::int64_t lit = litCount();
    return ui::VStack(ui::HorizontalAlignment::center, 2, {
        ui::ForEachReversed(0, static_cast<int>(shownSegments()), [&](int i) {
            return ui::Rectangle().fill(i >= lit ? color.opacity(0.1) : ui::boost(color, 1.866066f));
        }),
    });
}

}  // namespace orvax
