#pragma once
#include <string>
#include <vector>

#include "snapshot/Snapshot.hpp"
#include "ui/Color.hpp"
#include "ui/Path.hpp"
#include "ui/View.hpp"

namespace orvax {

// The "UPLINK" panel: the current download and upload rates side by side over a graph of both
// histories on one shared scale (download a cyan trace over a fading area, upload a dashed violet
// trace). The scale's top, named in the trailing note ("PEAK 1.2 MB/s"), is the largest history
// sample and never below 50 KB/s; the current rates do not move it. The graph takes the height
// the panel is given; every point stays inside it, also for negative or non-finite rates.
struct NetGraph {
    Snapshot s;

    static constexpr const char* typeName = "NetGraph";
    static constexpr double floorRate = 51200;  // 50 KB/s

    // The top of the scale: the floor or the largest sample of either history (NaN is skipped).
    double peak() const;
    // "PEAK " and the peak as HUD::rate shows it.
    std::string trailing() const;
    // A history against `peak`, evenly spaced from x = 0 to x = w; none for fewer than two
    // samples. A sample at or above the peak touches the top; one at or below 0 (and NaN) lies on
    // the bottom edge.
    static std::vector<ui::Point> points(const std::vector<double>& v, double peak, double w, double h);
    // The polyline through the points, and the closed region between it and the bottom edge.
    static ui::Path trace(const std::vector<ui::Point>& p);
    static ui::Path area(const std::vector<ui::Point>& p, double h);

    ui::View body() const;

private:
    static ui::View rate(const std::string& label, double value, const ui::Color& color);
};

}  // namespace orvax
