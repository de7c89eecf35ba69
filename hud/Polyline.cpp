/*
 * Thins a dense polyline column by column, keeping each column's extremes.
 */
#include "hud/Polyline.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvax {

std::vector<ui::Point> thinnedPolyline(std::vector<ui::Point> points, double width) {
    const double wanted = std::ceil(width * polylineColumnsPerPoint);
    // A width of 10 gives 40 columns; a non-positive, NaN or huge width falls back to one column.
    const std::size_t columns = wanted >= 1 && wanted < 1e6 ? static_cast<std::size_t>(wanted) : 1;
    if (points.size() <= 2 * columns) return points;
    std::vector<ui::Point> out;
    out.reserve(4 * columns);
    const auto columnOf = [&](const ui::Point& p) {
        const double c = width > 0 ? std::floor(p.x / width * static_cast<double>(columns)) : 0;
        return c > 0 ? std::min(static_cast<std::size_t>(c), columns - 1) : std::size_t{0};
    };
    for (std::size_t begin = 0; begin < points.size();) {
        const std::size_t column = columnOf(points[begin]);
        std::size_t end = begin + 1, low = begin, high = begin;
        for (; end < points.size() && columnOf(points[end]) == column; ++end) {
            if (points[end].y > points[low].y) low = end;  // y grows downwards
            if (points[end].y < points[high].y) high = end;
        }
        // Ordering low and high by index keeps the points in their original order; the loop after
        // drops repeats, so a one-point column adds one point.
        std::size_t keep[] = {begin, std::min(low, high), std::max(low, high), end - 1};
        for (std::size_t i = 0; i < 4; ++i)
            if (i == 0 || keep[i] != keep[i - 1]) out.push_back(points[keep[i]]);
        begin = end;
    }
    return out;
}

}  // namespace orvax
