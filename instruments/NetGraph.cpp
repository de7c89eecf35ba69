/*
 * Scales both histories against one shared peak, turns each into points spread across the
 * available width, and thins them with thinnedPolyline. It then draws dashed grid lines, the
 * download area and trace, and the dashed upload trace. The peak is computed once in body() and
 * captured by value together with both histories. As a result the size closure needs nothing else
 * from the snapshot, and both traces share a scale.
 */
#include "instruments/NetGraph.hpp"

#include "hud/HUD.hpp"
#include "hud/HUDSection.hpp"
#include "hud/Polyline.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

double NetGraph::peak() const {
    // Starting at the floor keeps the scale at 50 KB/s or more; `v > top` is false for NaN, so NaN
    // never becomes the top.
    double top = floorRate;
    for (const auto* history : {&s.netDownHistory, &s.netUpHistory})
        for (double v : *history)
            if (v > top) top = v;
    return top;
}

std::string NetGraph::trailing() const { return "PEAK " + HUD::rate(peak()); }

std::vector<ui::Point> NetGraph::points(const std::vector<double>& v, double peak, double w, double h) {
    const std::size_t n = v.size();
    // One sample cannot form a line, and below two samples `last` would be 0 as a divisor.
    if (n < 2) return {};
    std::vector<ui::Point> out;
    out.reserve(n);
    // x = w·i/last: five samples over w = 100 land at 0, 25, 50, 75 and 100.
    const double last = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        // At or above the peak is the top (an infinite peak over itself is NaN otherwise); a
        // negative rate would draw below the box, so it stays on the bottom edge like a NaN.
        double r = v[i] >= peak ? 1 : v[i] / peak;
        // One negated test catches negatives, zero and NaN alike. Example: peak 100, sample 50
        // gives r = 0.5.
        if (!(r > 0)) r = 0;
        // Flipped because y grows downward: with h = 40, r = 0.5 gives y = 20 and r = 0 gives y =
        // 40.
        out.push_back({w * static_cast<double>(i) / last, h - h * r});
    }
    return out;
}

ui::Path NetGraph::trace(const std::vector<ui::Point>& p) {
    ui::Path path;
    // No points means an empty path, so nothing is stroked.
    if (!p.empty()) path.addLines(p);
    return path;
}

ui::Path NetGraph::area(const std::vector<ui::Point>& p, double h) {
    ui::Path path;
    if (p.empty()) return path;
    // Starts on the bottom edge under the first point and drops back under the last before
    // closing. This leaves a bounded region for the gradient fill.
    path.move({p.front().x, h});
    for (const ui::Point& q : p) path.addLine(q);
    path.addLine({p.back().x, h});
    path.closeSubpath();
    return path;
}

// One label and value pair; Spacer(0) pushes both to the leading edge of the pair's share of the
// row.
ui::View NetGraph::rate(const std::string& label, double value, const ui::Color& color) {
    return ui::HStack(ui::VerticalAlignment::center, 5, {
        ui::TextVerbatim(label)
            .font(Font::system(9, FontWeight::bold, FontDesign::monospaced))
            .foregroundStyle(ui::boost(color, 1.7411011f)),  // 2^0.8
        ui::TextVerbatim(HUD::rate(value))
            .font(Font::system(11, FontWeight::semibold, FontDesign::monospaced))
            .foregroundStyle(HUD::text)
            .monospacedDigit(),
        ui::Spacer(0),
    });
}

ui::View NetGraph::body() const {
    // Computed once here so the trailing note, both traces and the area all use the same top.
    const double top = peak();
    const std::vector<double>& down = s.netDownHistory;
    const std::vector<double>& up = s.netUpHistory;
    return HUDSection{
        .title = "UPLINK",
        .trailing = trailing(),
        .content = ui::VStack(ui::HorizontalAlignment::center, 5, {
            ui::HStack({
                rate("\u25BC", s.netDown, HUD::cyan),
                rate("\u25B2", s.netUp, HUD::violet),
            }),
            ui::GeometryReader([top, down, up](ui::Size size) {
                const double w = size.width, h = size.height;
                const auto downPoints = thinnedPolyline(points(down, top, w, h), w);
                const auto upPoints = thinnedPolyline(points(up, top, w, h), w);
                return ui::ZStack({
                    ui::ForEach(1, 3, [w, h](int i) {
                        ui::Path grid;
                        // h·i/3 per line: with h = 60, the line for i = 1 sits at y = 20.
                        const double y = h * i / 3;
                        grid.move({0, y});
                        grid.addLine({w, y});
                        return ui::PathShape(grid).stroke(HUD::cyan.opacity(0.08), ui::StrokeStyle{.lineWidth = 0.5, .dash = {2, 3}});
                    }),
                    ui::PathShape(area(downPoints, h))
                        .fill(ui::LinearGradient{.gradient = {{HUD::cyan.opacity(0.4), HUD::cyan.opacity(0.02)}},
                                                 .startPoint = ui::UnitPoint::top(),
                                                 .endPoint = ui::UnitPoint::bottom()}),
                    ui::PathShape(trace(downPoints)).stroke(ui::boost(HUD::cyan, 2.2973969f), 1.3),  // 2^1.2
                    ui::PathShape(trace(upPoints))
                        .stroke(ui::boost(HUD::violet, 2.2973969f), ui::StrokeStyle{.lineWidth = 1.2, .dash = {3, 2}}),
                });
            })
                .overlay(ui::Rectangle().stroke(HUD::cyan.opacity(0.15), 1)),
        }),
    };
}

}  // namespace orvax
