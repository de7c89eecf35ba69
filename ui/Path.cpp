/*
 * Stores a path as a list of move, line, cubic and close elements and derives measurements from
 * it. The builder methods only append elements. For measuring and trimming, `decompose` turns the
 * elements into drawable segments, each with its subpath index and arc length; `length` sums those
 * lengths, and `trimmed` walks them to cut out a range. Cubic lengths come from Gauss–Legendre
 * integration over an eight-interval table, and Newton steps on that table turn a length back into
 * a curve parameter. `flattened` splits cubics into lines, and `boundingBox` reads the flattened
 * points.
 */
#include "ui/Path.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ui {

namespace {

// Control-point factor of a quarter ellipse drawn as one cubic.
constexpr double kappa = 0.5522847498307936;

// t = 0 gives a and t = 1 gives b; values in between move along the straight line.
Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double distance(Point a, Point b) { return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)); }

struct Cubic {
    Point p0, p1, p2, p3;

    // Bernstein form of the cubic, so at(0) is p0 and at(1) is p3.
    Point at(double t) const {
        const double u = 1 - t;
        return {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
    }
    // Magnitude of the derivative; integrating it over t gives arc length.
    double speed(double t) const {
        const double u = 1 - t;
        const double dx = 3 * (u * u * (p1.x - p0.x) + 2 * u * t * (p2.x - p1.x) + t * t * (p3.x - p2.x));
        const double dy = 3 * (u * u * (p1.y - p0.y) + 2 * u * t * (p2.y - p1.y) + t * t * (p3.y - p2.y));
        return std::sqrt(dx * dx + dy * dy);
    }
    // Arc length over [a, b] by 5-point Gauss-Legendre.
    double gauss(double a, double b) const {
        // The nodes and weights are defined on [-1, 1] and mapped onto [a, b] by mid and half. For
        // a = 0 and b = 0.125, mid and half are both 0.0625.
        static constexpr std::array<double, 5> x = {0.0, -0.5384693101056831, 0.5384693101056831,
                                                    -0.9061798459386640, 0.9061798459386640};
        static constexpr std::array<double, 5> w = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                                    0.2369268850561891, 0.2369268850561891};
        const double mid = (a + b) / 2, half = (b - a) / 2;
        double sum = 0;
        for (int k = 0; k < 5; ++k) sum += w[k] * speed(mid + x[k] * half);
        return sum * half;
    }
    // Cumulative arc length at i / parts, i = 0...parts: exact to well below a thousandth of a
    // point for the curves views draw.
    static constexpr int parts = 8;
    // t[0] stays 0 and each entry adds the length of one eighth of the parameter range, so
    // t[parts] is the whole length.
    std::array<double, parts + 1> lengthTable() const {
        std::array<double, parts + 1> t{};
        for (int i = 0; i < parts; ++i) t[i + 1] = t[i] + gauss(double(i) / parts, double(i + 1) / parts);
        return t;
    }
    double length() const { return lengthTable()[parts]; }
    // The parameter at which the arc length from 0 reaches s: the table's interval, then Newton
    // steps kept inside it.
    double parameterAt(double s, const std::array<double, parts + 1>& table) const {
        // Finds the first interval whose end reaches s. i stops at parts - 1, so an s beyond the
        // total still lands in the last interval.
        int i = 0;
        while (i < parts - 1 && table[i + 1] < s) ++i;
        const double lo = double(i) / parts, hi = double(i + 1) / parts;
        const double span = table[i + 1] - table[i];
        // First guess by linear interpolation inside the interval; the Newton steps then solve
        // "length from 0 to t minus s = 0", whose derivative is speed(t).
        double t = span > 0 ? lo + (s - table[i]) / span * (hi - lo) : lo;
        for (int k = 0; k < 6; ++k) {
            const double v = speed(t);
            // A near-zero speed, such as at a cusp, would make the Newton step blow up, so the
            // current guess is kept.
            if (!(v > 1e-12)) break;
            const double next = std::clamp(t - (table[i] + gauss(lo, t) - s) / v, lo, hi);
            if (std::fabs(next - t) < 1e-12) break;
            t = next;
        }
        return t;
    }
    // The part between parameters a and b (de Casteljau).
    Cubic sub(double a, double b) const {
        // splitLeft(b) reparameterises [0, b] onto [0, 1], so a must be rescaled to a / b. For a =
        // 0.25 and b = 0.5, the left half is split again at 0.5.
        Cubic c = *this;
        if (b < 1) c = c.splitLeft(b);
        if (a > 0) c = c.splitRight(b > 0 ? a / b : 0);
        return c;
    }
    Cubic splitLeft(double t) const {
        // de Casteljau: a, b and c form the first level of lerps, d and e the second, and lerp(d,
        // e, t) is the curve point at t.
        const Point a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
        const Point d = lerp(a, b, t), e = lerp(b, c, t);
        return {p0, a, d, lerp(d, e, t)};
    }
    Cubic splitRight(double t) const {
        const Point a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
        const Point d = lerp(a, b, t), e = lerp(b, c, t);
        return {lerp(d, e, t), e, c, p3};
    }
};

// A drawable piece of the path: a line or a cubic from `from`.
struct Segment {
    // When false the segment is a straight line and c1 and c2 are unused.
    bool cubic = false;
    bool closing = false;  // the implicit line of a closeSubpath
    Point from, c1, c2, to;
    std::size_t subpath = 0;
    // Measured once in decompose, so callers sum it without re-integrating.
    double length = 0;

    Cubic asCubic() const { return {from, c1, c2, to}; }
};

struct Decomposed {
    std::vector<Segment> segments;
    // Number of segments in each subpath, indexed by Segment::subpath.
    std::vector<std::size_t> subpathSegmentCount;
};

// A line or cubic with no open subpath starts one at the current point; at first that is the
// origin. A move immediately followed by another move leaves a subpath with zero segments.
Decomposed decompose(const std::vector<Path::Element>& elements) {
    Decomposed d;
    Point current{}, start{};
    bool open = false;
    std::size_t subpath = 0;
    auto begin = [&](Point p) {
        subpath = d.subpathSegmentCount.size();
        d.subpathSegmentCount.push_back(0);
        current = start = p;
        open = true;
    };
    for (const auto& e : elements) {
        switch (e.op) {
            case Path::Op::move: begin(e.p[0]); break;
            case Path::Op::line:
                if (!open) begin(current);
                d.segments.push_back({false, false, current, {}, {}, e.p[0], subpath, distance(current, e.p[0])});
                ++d.subpathSegmentCount[subpath];
                current = e.p[0];
                break;
            case Path::Op::cubic: {
                if (!open) begin(current);
                Segment s{true, false, current, e.p[0], e.p[1], e.p[2], subpath, 0};
                s.length = s.asCubic().length();
                d.segments.push_back(s);
                ++d.subpathSegmentCount[subpath];
                current = e.p[2];
                break;
            }
            case Path::Op::close:
                // A close with no open subpath adds nothing.
                if (!open) break;
                d.segments.push_back({false, true, current, {}, {}, start, subpath, distance(current, start)});
                ++d.subpathSegmentCount[subpath];
                current = start;
                open = false;
                break;
        }
    }
    return d;
}

// Appends only the end point of each flat piece; the caller already holds the start. The depth cap
// of 16 limits one cubic to at most 65536 lines.
void flattenCubic(const Cubic& c, double tolerance, int depth, std::vector<Point>& out) {
    // Flat enough when both control points lie within the tolerance of the chord.
    const double dx = c.p3.x - c.p0.x, dy = c.p3.y - c.p0.y;
    const double chord = std::hypot(dx, dy);
    auto off = [&](Point p) {
        if (chord < 1e-12) return distance(p, c.p0);
        // Perpendicular distance to the chord from the cross product divided by the chord length;
        // a zero-length chord falls back to the distance from p0.
        return std::fabs((p.x - c.p0.x) * dy - (p.y - c.p0.y) * dx) / chord;
    };
    if (depth >= 16 || (off(c.p1) <= tolerance && off(c.p2) <= tolerance)) {
        out.push_back(c.p3);
        return;
    }
    flattenCubic(c.splitLeft(0.5), tolerance, depth + 1, out);
    flattenCubic(c.splitRight(0.5), tolerance, depth + 1, out);
}

}  // namespace

bool operator==(const Path::Element& a, const Path::Element& b) {
    if (a.op != b.op) return false;
    const int n = a.op == Path::Op::cubic ? 3 : a.op == Path::Op::close ? 0 : 1;
    for (int i = 0; i < n; ++i)
        if (a.p[i] != b.p[i]) return false;
    return true;
}

void Path::move(Point to) { elements_.push_back({Op::move, {to, {}, {}}}); }
void Path::addLine(Point to) { elements_.push_back({Op::line, {to, {}, {}}}); }
// Empty input adds nothing; a single point adds only a move.
void Path::addLines(const std::vector<Point>& points) {
    if (points.empty()) return;
    move(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) addLine(points[i]);
}
void Path::addCurve(Point c1, Point c2, Point to) { elements_.push_back({Op::cubic, {c1, c2, to}}); }
void Path::closeSubpath() { elements_.push_back({Op::close, {}}); }

// Four quarter arcs, with control points kappa times the radius out along the tangents. With y
// growing downwards, the first arc goes from the right edge to the bottom, which is clockwise on
// screen.
void Path::addEllipse(Rect r) {
    const double rx = r.width() / 2, ry = r.height() / 2;
    const double mx = r.midX(), my = r.midY();
    move({r.maxX(), my});
    addCurve({r.maxX(), my + kappa * ry}, {mx + kappa * rx, r.maxY()}, {mx, r.maxY()});
    addCurve({mx - kappa * rx, r.maxY()}, {r.minX(), my + kappa * ry}, {r.minX(), my});
    addCurve({r.minX(), my - kappa * ry}, {mx - kappa * rx, r.minY()}, {mx, r.minY()});
    addCurve({mx + kappa * rx, r.minY()}, {r.maxX(), my - kappa * ry}, {r.maxX(), my});
    closeSubpath();
}

void Path::addRect(Rect r) {
    move({r.minX(), r.minY()});
    addLine({r.maxX(), r.minY()});
    addLine({r.maxX(), r.maxY()});
    addLine({r.minX(), r.maxY()});
    closeSubpath();
}

void Path::addArc(Point center, double radius, Angle start, Angle end) {
    const double sweep = end.radians - start.radians;
    if (!std::isfinite(sweep) || !std::isfinite(radius)) return;
    auto at = [&](double a) { return Point{center.x + radius * std::cos(a), center.y + radius * std::sin(a)}; };
    const Point first = at(start.radians);
    // An arc on an empty path starts it; otherwise a line joins the current point to the arc's
    // start.
    if (elements_.empty()) move(first);
    else addLine(first);
    // One cubic per quarter turn at most; huge sweeps are capped at a few turns.
    const int pieces = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)), 1, 64);
    // The sweep is capped at four turns each way before dividing. For sweep pi there are 2 pieces
    // and step is pi/2, so k = 4/3 tan(pi/8) ≈ 0.5523, the same as kappa.
    const double step = std::max(-8 * std::numbers::pi, std::min(8 * std::numbers::pi, sweep)) / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = start.radians;
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        const Point p0 = at(a), p3 = at(b);
        // Control points lie along the tangent (-sin, cos) of increasing angle, scaled by k times
        // the radius.
        const Point c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
        const Point c2{p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b)};
        addCurve(c1, c2, p3);
        a = b;
    }
}

// Decomposes again on every call; nothing is cached.
double Path::length() const {
    double total = 0;
    for (const auto& s : decompose(elements_).segments) total += s.length;
    return total;
}

Path Path::trimmed(double from, double to) const {
    // NaN fractions give an empty path. Otherwise the fractions are clamped, and a full 0...1
    // range returns an unchanged copy.
    if (std::isnan(from) || std::isnan(to)) return {};
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    if (from >= to) return {};
    if (from <= 0 && to >= 1) return *this;

    const Decomposed d = decompose(elements_);
    double total = 0;
    for (const auto& s : d.segments) total += s.length;
    if (!(total > 0) || !std::isfinite(total)) return {};
    // Fractions become absolute arc lengths: with a total of 100, from 0.25 and to 0.5 give a = 25
    // and b = 50.
    const double a = from * total, b = to * total;

    Path out;
    double s0 = 0;
    bool running = false;         // the previous piece ended where this one starts
    std::size_t runSubpath = 0;
    std::size_t runFirstIndex = 0;  // index within its subpath of the run's first piece
    bool runFromStart = false;      // the run started at its subpath's very beginning
    std::size_t indexInSubpath = 0;
    std::size_t lastSubpath = std::numeric_limits<std::size_t>::max();
    for (const auto& seg : d.segments) {
        if (seg.subpath != lastSubpath) {
            indexInSubpath = 0;
            lastSubpath = seg.subpath;
        }
        const double s1 = s0 + seg.length;
        // The overlap of this segment's span [s0, s1] with [a, b].
        const double lo = std::max(a, s0), hi = std::min(b, s1);
        if (seg.length == 0 && s0 > a && s0 < b) {
            ++indexInSubpath;  // a degenerate piece inside the range keeps the run going
            continue;
        }
        if (hi > lo) {
            // Fractions of the segment's length. For a line they are also its parameter; for a
            // cubic they are not, so parameterAt converts them.
            const double t0 = seg.length > 0 ? (lo - s0) / seg.length : 0;
            const double t1 = seg.length > 0 ? (hi - s0) / seg.length : 1;
            Point p0, p1;
            Cubic piece{};
            if (seg.cubic) {
                const Cubic c = seg.asCubic();
                const auto table = c.lengthTable();
                const double u0 = t0 <= 0 ? 0 : c.parameterAt(lo - s0, table);
                const double u1 = t1 >= 1 ? 1 : c.parameterAt(hi - s0, table);
                piece = c.sub(u0, u1);
                p0 = piece.p0;
                p1 = piece.p3;
            } else {
                p0 = t0 <= 0 ? seg.from : lerp(seg.from, seg.to, t0);
                p1 = t1 >= 1 ? seg.to : lerp(seg.from, seg.to, t1);
            }
            // A new move starts whenever the previous piece stopped short of its segment's end or
            // the subpath changed, so gaps are never bridged by lines.
            if (!running || seg.subpath != runSubpath) {
                out.move(p0);
                running = true;
                runSubpath = seg.subpath;
                runFirstIndex = indexInSubpath;
                runFromStart = t0 <= 0 && indexInSubpath == 0;
            }
            if (seg.cubic) {
                out.addCurve(piece.p1, piece.p2, piece.p3);
            } else if (seg.closing && t1 >= 1 && runFromStart && runFirstIndex == 0) {
                out.closeSubpath();  // the whole subpath is kept: keep its join
            } else {
                out.addLine(p1);
            }
            // The run continues only when this piece reached its segment's end.
            running = t1 >= 1;
        } else {
            running = false;
        }
        s0 = s1;
        ++indexInSubpath;
    }
    return out;
}

Path Path::flattened(double tolerance) const {
    // A zero, negative or NaN tolerance falls back to 0.05.
    if (!(tolerance > 0)) tolerance = 0.05;
    Path out;
    Point current{};
    std::vector<Point> pts;
    for (const auto& e : elements_) {
        switch (e.op) {
            case Op::move: out.move(e.p[0]); current = e.p[0]; break;
            case Op::line: out.addLine(e.p[0]); current = e.p[0]; break;
            case Op::cubic:
                pts.clear();
                flattenCubic({current, e.p[0], e.p[1], e.p[2]}, tolerance, 0, pts);
                for (const auto& p : pts) out.addLine(p);
                current = e.p[2];
                break;
            case Op::close: out.closeSubpath(); break;
        }
    }
    return out;
}

Rect Path::boundingBox() const {
    // Uses the flattened points, so control points off the curve do not widen the box; the 0.01
    // tolerance bounds the error. With no points, minX stays above maxX and an empty Rect is
    // returned.
    const Path flat = flattened(0.01);
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const auto& e : flat.elements()) {
        if (e.op == Op::close) continue;
        minX = std::min(minX, e.p[0].x);
        minY = std::min(minY, e.p[0].y);
        maxX = std::max(maxX, e.p[0].x);
        maxY = std::max(maxY, e.p[0].y);
    }
    if (minX > maxX) return {};
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

Path Path::offsetBy(double dx, double dy) const {
    Path out = *this;
    for (auto& e : out.elements_) {
        // Closes carry no points. For other elements all three slots are moved, but equality
        // ignores the unused ones.
        if (e.op == Op::close) continue;
        for (auto& p : e.p) {
            p.x += dx;
            p.y += dy;
        }
    }
    return out;
}

}  // namespace ui
