/*
 * Turns two sample arrays into paths inside whatever box the GeometryReader offers. pts maps the
 * samples to clamped points. line and area pass those points through thinnedPolyline and build the
 * stroke and the filled region from them. temperatureScale first maps Celsius to the 0...1 axis.
 * body draws the grid, the load area, the load line and the temperature line in that order, then
 * lays the legend and the frame on top.
 */
#include "instruments/TraceGraph.hpp"

#include "hud/HUD.hpp"
#include "hud/Polyline.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

std::vector<ui::Point> TraceGraph::pts(const std::vector<double>& v, double w, double h) {
    const std::size_t n = v.size();
    if (n < 2) return {};
    std::vector<ui::Point> out;
    out.reserve(n);
    // Dividing by n − 1 puts the first sample at x = 0 and the last at x = w: 60 samples across
    // 118 points are 2 points apart. n ≥ 2 keeps this divisor above zero.
    const double last = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        double c = v[i];
        if (c > 1) c = 1;
        if (!(c > 0)) c = 0;  // also NaN: a point off the box would break the path
        // y grows downward, so the value is flipped: c = 0.25 in a 40-point box gives y = 30.
        out.push_back({w * static_cast<double>(i) / last, h - h * c});
    }
    return out;
}

ui::Path TraceGraph::line(const std::vector<double>& v, double w, double h) {
    ui::Path p;
    // The thinning is given the width w. With no points, addLines is skipped and the path stays
    // empty.
    const auto points = thinnedPolyline(pts(v, w, h), w);
    if (!points.empty()) p.addLines(points);
    return p;
}

ui::Path TraceGraph::area(const std::vector<double>& v, double w, double h) {
    ui::Path p;
    const auto points = thinnedPolyline(pts(v, w, h), w);
    if (points.empty()) return p;
    // The outline starts on the bottom edge below the first point, follows the trace, drops to the
    // bottom below the last point, and closes along the bottom.
    p.move({points.front().x, h});
    for (const ui::Point& q : points) p.addLine(q);
    p.addLine({points.back().x, h});
    p.closeSubpath();
    return p;
}

std::vector<double> TraceGraph::temperatureScale(const std::vector<double>& celsius) {
    std::vector<double> out;
    out.reserve(celsius.size());
    // 65 °C gives 0.5 and 30 °C gives 0. Readings above 100 °C come out above 1 and are clamped
    // later by pts.
    for (double t : celsius) out.push_back(t > 0 ? (t - 30) / 70 : 0);
    return out;
}

ui::View TraceGraph::legend(const std::string& label, const ui::Color& color) {
    return ui::HStack(ui::VerticalAlignment::center, 3, {
        ui::Rectangle().fill(color).frame({.width = 8, .height = 2}),
        ui::Text(ui::LocalizedStringKey(label))
            .font(Font::system(7, FontWeight::bold, FontDesign::monospaced))
            .foregroundStyle(color.opacity(0.8)),
    });
}

ui::View TraceGraph::body() const {
    const std::vector<double>& load = s.cpuHistory;
    // Both arrays are captured by value in the closure, so it keeps its own copies of the samples.
    const std::vector<double> temp = temperatureScale(s.tempHistory);
    return ui::GeometryReader([load, temp](ui::Size size) {
               const double w = size.width, h = size.height;
               return ui::ZStack({
                          ui::ForEach(1, 4, [w, h](int i) {
                              ui::Path grid;
                              // Each i sets a dashed line i quarters of the way down the box,
                              // running the full width w.
                              const double y = h * i * 0.25;
                              grid.move({0, y});
                              grid.addLine({w, y});
                              return ui::PathShape(grid).stroke(HUD::cyan.opacity(0.08), ui::StrokeStyle{.lineWidth = 0.5, .dash = {2, 3}});
                          }),
                          ui::PathShape(area(load, w, h))
                              .fill(ui::LinearGradient{.gradient = {{HUD::cyan.opacity(0.35), HUD::cyan.opacity(0.02)}},
                                                       .startPoint = ui::UnitPoint::top(),
                                                       .endPoint = ui::UnitPoint::bottom()}),
                          ui::PathShape(line(load, w, h))
                              .stroke(ui::boost(HUD::cyan, 2.2973969f), 1.4)  // 2^1.2
                              .shadow(ui::boost(HUD::cyan, 2.0f), 3, 0, 0),
                          ui::PathShape(line(temp, w, h))
                              .stroke(ui::boost(HUD::amber, 2.0f), ui::StrokeStyle{.lineWidth = 1.2, .dash = {3, 2}}),
                      })
                   .overlay(ui::HStack(ui::VerticalAlignment::center, 8, {
                                legend("LOAD", HUD::cyan),
                                legend("TEMP", HUD::amber),
                            })
                                .padding(4),
                            ui::Alignment::topLeading());
           })
        .overlay(ui::Rectangle().stroke(HUD::cyan.opacity(0.15), 1));
}

}  // namespace orvax
