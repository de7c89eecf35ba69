#pragma once
#include <string>
#include <vector>

#include "snapshot/Snapshot.hpp"
#include "ui/Color.hpp"
#include "ui/Path.hpp"
#include "ui/View.hpp"

namespace orvax {

// The recent CPU load (a cyan trace over a fading area, with a glow) and CPU temperature (a dashed
// amber trace, 30 °C at the bottom to 100 °C at the top) over a faint dashed grid, with a
// two-entry legend at the top left and a thin frame. Fills exactly what it is offered; every
// point lies inside that box, whatever the samples hold.
struct TraceGraph {
    Snapshot s;

    static constexpr const char* typeName = "TraceGraph";

    // Samples as fractions of the box's height, evenly spaced from x = 0 to x = w; none for fewer
    // than two samples. Each sample is clamped to 0...1 (NaN counts as 0).
    static std::vector<ui::Point> pts(const std::vector<double>& v, double w, double h);
    // The polyline through pts (thinned to what a display shows when the samples are many more
    // than the points of the width); empty without points.
    static ui::Path line(const std::vector<double>& v, double w, double h);
    // The region between that polyline and the bottom edge, closed; empty without points.
    static ui::Path area(const std::vector<double>& v, double w, double h);
    // Temperatures as fractions of the 30...100 °C axis; a sample not above 0 is no reading (0).
    static std::vector<double> temperatureScale(const std::vector<double>& celsius);

    ui::View body() const;

private:
    static ui::View legend(const std::string& label, const ui::Color& color);
};

}  // namespace orvax
