#pragma once
// What the history graphs share: a dense polyline thinned to what a display can show.
#include <vector>

#include "ui/Geometry.hpp"

namespace orvax {

// Columns per point of width that a thinned polyline keeps: finer than the pixels of any scale
// up to 4.
inline constexpr double polylineColumnsPerPoint = 4;

// `points`, in order of growing x from 0 to `width`, with at most four points per column of
// 1 ÷ polylineColumnsPerPoint points: in each column the first, the lowest, the highest and the
// last, in their order. A polyline with no more than two points per column comes back unchanged,
// so a history of a few hundred samples is drawn sample by sample, while one of millions costs no
// more than the columns it covers and looks the same.
std::vector<ui::Point> thinnedPolyline(std::vector<ui::Point> points, double width);

}  // namespace orvax
