#include "ui/Symbols.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// Our own drawings, built from capsules, arc bands and polygons in a box 1.2 × 1.0 of the point
// size with the baseline at 0.8. Every part is a filled outline, so a drawing looks the same
// whatever stroke settings the caller would use.
namespace ui {
namespace {

constexpr double boxWidth = 1.2, boxHeight = 1.0, baselineY = 0.8;
constexpr double pi = std::numbers::pi;
constexpr double kappa = 0.5522847498307936;  // cubic control distance for a quarter circle

// Stroke thickness in ems by weight, growing as the font's stems do.
double stemWidth(FontWeight w) {
    switch (w) {
        case FontWeight::ultraLight: return 0.05;
        case FontWeight::thin: return 0.06;
        case FontWeight::light: return 0.07;
        case FontWeight::regular: return 0.08;
        case FontWeight::medium: return 0.09;
        case FontWeight::semibold: return 0.10;
        case FontWeight::bold: return 0.115;
        case FontWeight::heavy: return 0.13;
        case FontWeight::black: return 0.14;
    }
    return 0.08;
}

// Draws in em units and scales to points on the way into the path.
class Pen {
public:
    explicit Pen(double scale) : k_(scale) {}

    void move(double x, double y) { path_.move(pt(x, y)); }
    void line(double x, double y) { path_.addLine(pt(x, y)); }
    void close() { path_.closeSubpath(); }
    void polygon(std::initializer_list<std::array<double, 2>> points) {
        bool first = true;
        for (auto [x, y] : points) {
            if (first) move(x, y);
            else line(x, y);
            first = false;
        }
        close();
    }
    // Arc on the circle (cx, cy, r) from angle a0 to a1 (radians, clockwise on screen as angles
    // grow), continuing from the current point, in pieces of at most a quarter turn.
    void arc(double cx, double cy, double r, double a0, double a1) {
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(a1 - a0) / (pi / 2) - 1e-9)));
        const double step = (a1 - a0) / pieces;
        const double h = 4.0 / 3.0 * std::tan(step / 4) * r;
        for (int i = 0; i < pieces; ++i) {
            const double s = a0 + i * step, e = s + step;
            path_.addCurve(pt(cx + r * std::cos(s) - h * std::sin(s), cy + r * std::sin(s) + h * std::cos(s)),
                           pt(cx + r * std::cos(e) + h * std::sin(e), cy + r * std::sin(e) - h * std::cos(e)),
                           pt(cx + r * std::cos(e), cy + r * std::sin(e)));
        }
    }
    void circle(double cx, double cy, double r) {
        move(cx + r, cy);
        arc(cx, cy, r, 0, 2 * pi);
        close();
    }
    // A line from a to b with round ends, half-thickness hw.
    void capsule(double ax, double ay, double bx, double by, double hw) {
        const double a = std::atan2(by - ay, bx - ax);
        const double nx = -std::sin(a) * hw, ny = std::cos(a) * hw;
        move(ax + nx, ay + ny);
        line(bx + nx, by + ny);
        arc(bx, by, hw, a + pi / 2, a - pi / 2);
        line(ax - nx, ay - ny);
        arc(ax, ay, hw, a - pi / 2, a - 3 * pi / 2);
        close();
    }
    // A band of half-thickness hw along the arc (cx, cy, r) from a0 to a1, with round ends.
    void arcBand(double cx, double cy, double r, double a0, double a1, double hw) {
        move(cx + (r + hw) * std::cos(a0), cy + (r + hw) * std::sin(a0));
        arc(cx, cy, r + hw, a0, a1);
        arc(cx + r * std::cos(a1), cy + r * std::sin(a1), hw, a1, a1 + pi);
        arc(cx, cy, r - hw, a1, a0);
        arc(cx + r * std::cos(a0), cy + r * std::sin(a0), hw, a0 + pi, a0 + 2 * pi);
        close();
    }
    void roundedRect(double x, double y, double w, double h, double r) {
        r = std::min({r, w / 2, h / 2});
        move(x + r, y);
        line(x + w - r, y);
        arc(x + w - r, y + r, r, -pi / 2, 0);
        line(x + w, y + h - r);
        arc(x + w - r, y + h - r, r, 0, pi / 2);
        line(x + r, y + h);
        arc(x + r, y + h - r, r, pi / 2, pi);
        line(x, y + r);
        arc(x + r, y + r, r, pi, 3 * pi / 2);
        close();
    }

    SymbolPart part(bool evenOdd = false) {
        SymbolPart p{std::move(path_), false, 0, evenOdd};
        path_ = Path{};
        return p;
    }

private:
    Point pt(double x, double y) const { return {x * k_, y * k_}; }
    double k_;
    Path path_;
};

using Drawing = void (*)(Pen&, double stem, std::vector<SymbolPart>&);

void hexagonFill(Pen& pen, double, std::vector<SymbolPart>& parts) {
    const double cx = 0.6, cy = 0.42, r = 0.4;
    for (int i = 0; i < 6; ++i) {
        const double a = -pi / 2 + i * pi / 3;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0) pen.move(x, y);
        else pen.line(x, y);
    }
    pen.close();
    parts.push_back(pen.part());
}

void xmark(Pen& pen, double stem, std::vector<SymbolPart>& parts) {
    const double cx = 0.6, cy = 0.42, d = 0.27, hw = stem / 2;
    pen.capsule(cx - d, cy - d, cx + d, cy + d, hw);
    parts.push_back(pen.part());
    pen.capsule(cx + d, cy - d, cx - d, cy + d, hw);
    parts.push_back(pen.part());
}

void boltFill(Pen& pen, double, std::vector<SymbolPart>& parts) {
    pen.polygon({{0.74, 0.0}, {0.34, 0.48}, {0.58, 0.48}, {0.46, 0.84}, {0.86, 0.34}, {0.62, 0.34}});
    parts.push_back(pen.part());
}

void battery75(Pen& pen, double stem, std::vector<SymbolPart>& parts) {
    const double x = 0.06, y = 0.17, w = 0.94, h = 0.52, r = 0.13;
    // Casing as a ring: outer outline with the inner one cut out.
    pen.roundedRect(x, y, w, h, r);
    pen.roundedRect(x + stem, y + stem, w - 2 * stem, h - 2 * stem, std::max(r - stem, 0.0));
    parts.push_back(pen.part(true));
    // Terminal.
    pen.roundedRect(x + w + 0.03, y + h * 0.3, 0.07, h * 0.4, 0.035);
    parts.push_back(pen.part());
    // Charge: three quarters of the inside, with a gap to the casing.
    const double gap = 0.035, inset = stem + gap;
    const double innerW = w - 2 * inset;
    pen.roundedRect(x + inset, y + inset, innerW * 0.75, h - 2 * inset, std::max(r - inset, 0.02));
    parts.push_back(pen.part());
}

void antennaSlash(Pen& pen, double stem, std::vector<SymbolPart>& parts) {
    const double cx = 0.6, cy = 0.4, hw = stem / 2;
    pen.circle(cx, cy, 0.075 + hw * 0.5);
    parts.push_back(pen.part());
    pen.capsule(cx, cy + 0.1, cx, baselineY, hw);  // mast
    parts.push_back(pen.part());
    // Waves on both sides, two on each, opening outwards.
    for (double r : {0.2, 0.36}) {
        const double spread = pi / 4;
        pen.arcBand(cx, cy, r, -spread, spread, hw);
        parts.push_back(pen.part());
        pen.arcBand(cx, cy, r, pi - spread, pi + spread, hw);
        parts.push_back(pen.part());
    }
    pen.capsule(0.2, 0.04, 1.0, 0.84, hw);  // the slash
    parts.push_back(pen.part());
}

void moonZzzFill(Pen& pen, double stem, std::vector<SymbolPart>& parts) {
    // Crescent: the disc (ax, ay, ra) less the disc (bx, by, rb), outlined between the two
    // points where the circles cross.
    const double ax = 0.46, ay = 0.5, ra = 0.34, bx = 0.66, by = 0.34, rb = 0.3;
    const double dx = bx - ax, dy = by - ay, d = std::hypot(dx, dy);
    const double along = (d * d + ra * ra - rb * rb) / (2 * d), across = std::sqrt(ra * ra - along * along);
    const double mx = ax + along * dx / d, my = ay + along * dy / d;
    const double p1x = mx - across * dy / d, p1y = my + across * dx / d;  // one crossing
    const double p2x = mx + across * dy / d, p2y = my - across * dx / d;  // the other
    double a1 = std::atan2(p1y - ay, p1x - ax), a2 = std::atan2(p2y - ay, p2x - ax);
    // Outer edge: the long way round circle A, away from B.
    while (a2 <= a1) a2 += 2 * pi;
    double b1 = std::atan2(p2y - by, p2x - bx), b2 = std::atan2(p1y - by, p1x - bx);
    pen.move(p1x, p1y);
    pen.arc(ax, ay, ra, a1, a2);
    // Inner edge: back along circle B through the part inside A.
    while (b2 >= b1) b2 -= 2 * pi;
    if (b1 - b2 > pi) b2 += 2 * pi;  // take the shorter way, which lies inside A
    pen.arc(bx, by, rb, b1, b2);
    pen.close();
    parts.push_back(pen.part());
    // Three small Zs rising to the right.
    const double hw = stem * 0.35;
    struct Z {
        double x, y, s;
    };
    for (Z z : {Z{0.78, 0.3, 0.13}, Z{0.94, 0.14, 0.1}, Z{1.07, 0.02, 0.08}}) {
        pen.capsule(z.x, z.y, z.x + z.s, z.y, hw);
        parts.push_back(pen.part());
        pen.capsule(z.x + z.s, z.y, z.x, z.y + z.s, hw);
        parts.push_back(pen.part());
        pen.capsule(z.x, z.y + z.s, z.x + z.s, z.y + z.s, hw);
        parts.push_back(pen.part());
    }
}

void externalDriveFill(Pen& pen, double stem, std::vector<SymbolPart>& parts) {
    const double x = 0.06, y = 0.2, w = 1.08, h = 0.56;
    pen.roundedRect(x, y, w, h, 0.12);
    // A seam across the lower third and an indicator light, cut out of the body.
    pen.roundedRect(x + 0.12, y + h * 0.62, w * 0.5, std::max(stem * 0.8, 0.05), 0.025);
    pen.circle(x + w - 0.17, y + h * 0.62 + std::max(stem * 0.4, 0.025), 0.055);
    parts.push_back(pen.part(true));
}

void boltHorizontalFill(Pen& pen, double, std::vector<SymbolPart>& parts) {
    pen.polygon({{0.02, 0.58}, {0.54, 0.22}, {0.5, 0.41}, {1.18, 0.32}, {0.66, 0.68}, {0.7, 0.49}});
    parts.push_back(pen.part());
}

struct Entry {
    std::string_view name;
    Drawing draw;
};

constexpr std::array<Entry, 8> drawings = {{
    {"hexagon.fill", hexagonFill},
    {"xmark", xmark},
    {"bolt.fill", boltFill},
    {"battery.75", battery75},
    {"antenna.radiowaves.left.and.right.slash", antennaSlash},
    {"moon.zzz.fill", moonZzzFill},
    {"externaldrive.fill", externalDriveFill},
    {"bolt.horizontal.fill", boltHorizontalFill},
}};

}  // namespace

std::optional<Symbol> symbol(std::string_view name, double pointSize, FontWeight weight) {
    const auto it = std::ranges::find(drawings, name, &Entry::name);
    if (it == drawings.end()) return std::nullopt;
    const double p = std::isfinite(pointSize) && pointSize > 0 ? std::min(pointSize, 1e4) : 0;
    Symbol s{{boxWidth * p, boxHeight * p}, baselineY * p, {}};
    if (p == 0) return s;
    Pen pen(p);
    it->draw(pen, stemWidth(weight), s.parts);
    return s;
}

const std::vector<std::string_view>& symbolNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const auto& e : drawings) out.push_back(e.name);
        return out;
    }();
    return names;
}

}  // namespace ui
