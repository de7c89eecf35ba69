/*
 * Turns a declared view tree into a LayoutResult. The engine resolves the root into layout nodes,
 * sizes them for the offered size and places them centred in it. Two walks over the placed nodes
 * then build the inspector tree (placedTree) and the display list with button hit regions
 * (Painter). Painter passes a DrawState by value down the tree, so a transform, opacity or shadow
 * set by a modifier node reaches only that node's descendants. JSON output, hit testing and action
 * collection work on trees that are already built and never go back to the engine.
 */
#include "ui/Layout.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/Format.hpp"
#include "ui/LayoutEngine.hpp"
#include "ui/Node.hpp"

namespace ui {

namespace {

using detail::Kind;
using detail::LNode;

// Rendered leaves sit on the pixel grid: origin and far corner each rounded to the nearest pixel.
Rect snapped(Rect r, double pixel) {
    // Non-finite coordinates snap to 0. With pixel 0.5, 10.3 gives floor(20.6 + 0.5) · 0.5 = 10.5.
    // Width and height come from the snapped corners, so two leaves that share an edge snap it to
    // the same line.
    auto snap = [pixel](double v) { return std::isfinite(v) ? std::floor(v / pixel + 0.5) * pixel : 0.0; };
    const double x0 = snap(r.minX()), y0 = snap(r.minY());
    const double x1 = snap(r.maxX()), y1 = snap(r.maxY());
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// A measurement with no lines at all also counts as blank, because all_of is true on an empty
// range.
bool blank(const TextMeasurement& m) {
    return std::all_of(m.lines.begin(), m.lines.end(), [](const TextLine& l) { return l.text.empty(); });
}

// Only a plain Color with alpha 0 is skipped. Gradients are always drawn, even if every stop is
// transparent.
bool invisible(const ShapeStyle& s) {
    const Color* c = std::get_if<Color>(&s);
    return c && c->alpha == 0;
}

// Copied at each level of paint, so shadows, opacity and transforms added for one subtree never
// leak to its siblings.
struct DrawState {
    Transform transform;
    double opacity = 1;
    std::vector<Shadow> shadows;
};

// Walks the placed tree in drawing order, resolving drawn leaves into display items and buttons
// into hit regions.
class Painter {
public:
    Painter(DisplayList& list, std::vector<HitRegion>& buttons, double pixel)
        : list_(list), buttons_(buttons), pixel_(pixel) {}

    void paint(const LNode* n, DrawState state) {
        switch (n->kind) {
            case Kind::button:
                // A region needs an action and a non-zero accumulated opacity. Its frame stays in
                // pre-transform coordinates, and break goes on to paint the button's label.
                if (n->button && n->button->action && state.opacity > 0)
                    buttons_.push_back({n->frame, state.transform, n->button->action, n->button->actionName});
                break;
            case Kind::text:
                // Leaf cases return instead of breaking, so their children, if any, are never
                // walked.
                if (!blank(n->measured)) text(n->measured, n->textStyle, snapped(n->frame, pixel_), n->foreground, state);
                return;
            case Kind::image:
                if (n->symbol) symbol(*n->symbol, snapped(n->frame, pixel_), n->foreground, state);
                return;
            case Kind::label:
                // The icon and the title are snapped separately, each from the frame planLabel
                // gave it.
                if (n->symbol) symbol(*n->symbol, snapped(n->iconFrame, pixel_), n->foreground, state);
                if (!blank(n->measured))
                    text(n->measured, n->textStyle, snapped(n->titleFrame, pixel_), n->foreground, state);
                return;
            case Kind::color: {
                if (invisible(n->foreground)) return;
                const Rect r = snapped(n->frame, pixel_);
                Path p;
                p.addRect(r);
                add(FillItem{std::move(p), n->foreground, r, false}, state);
                return;
            }
            case Kind::shape: shape(n, state); return;
            case Kind::secondary: {
                // Background under the primary, overlay over it.
                const bool hasSecondary = n->children.size() > 1;
                if (hasSecondary && !n->overlay) paint(n->children[1], state);
                paint(n->children[0], state);
                if (hasSecondary && n->overlay) paint(n->children[1], state);
                return;
            }
            case Kind::shadow:
                // Every item painted below carries this shadow. Nested shadow modifiers accumulate
                // in order, outermost first.
                state.shadows.push_back({n->shadowColor, n->shadowRadius, n->shadowX, n->shadowY});
                break;
            case Kind::rotation: {
                // The unit-point anchor is mapped into the frame: x 10, width 40 and anchor 0.5
                // give 30.
                const Point anchor{n->frame.minX() + n->anchor.x * n->frame.width(),
                                   n->frame.minY() + n->anchor.y * n->frame.height()};
                // Concatenating on the right applies the rotation before any enclosing rotation.
                state.transform = state.transform.concat(Transform::rotation(n->angle, anchor));
                break;
            }
            case Kind::opacity:
                // Opacities multiply down the tree, so 0.5 inside 0.5 gives 0.25. A non-finite
                // value counts as 1, and anything else is clamped to 0…1.
                state.opacity *= std::isfinite(n->value) ? std::clamp(n->value, 0.0, 1.0) : 1.0;
                break;
            default: break;
        }
        for (const LNode* c : n->children) paint(c, state);
    }

private:
    template <class Item>
    void add(Item item, const DrawState& state) {
        // Each item stores the transform and opacity in force and its own copy of the shadow list.
        list_.items.push_back({std::move(item), state.transform, state.opacity, state.shadows});
    }

    void text(const TextMeasurement& m, const TextStyle& style, Rect frame, const ShapeStyle& fill,
              const DrawState& state) {
        // Alignment is fixed to leading. The frame is already the snapped size of the measured
        // lines.
        add(TextItem{m.lines, style, frame, fill, HorizontalAlignment::leading}, state);
    }

    void symbol(const Symbol& s, Rect frame, const ShapeStyle& fill, const DrawState& state) {
        // Part paths are offset to the frame's corner. Every part uses the same fill style,
        // stroked or filled as the part says.
        for (const auto& part : s.parts) {
            Path p = part.path.offsetBy(frame.minX(), frame.minY());
            if (part.stroked)
                add(StrokeItem{std::move(p), fill, frame, StrokeStyle{.lineWidth = part.lineWidth}}, state);
            else
                add(FillItem{std::move(p), fill, frame, part.evenOdd}, state);
        }
    }

    // The shape's path for its own rect, moved to where the view sits.
    void shape(const LNode* n, const DrawState& state) {
        const NodeShape& s = *n->shape;
        const Rect r = snapped(n->frame, pixel_);
        // The path is built at the origin for the snapped size and then moved, so a shape gets the
        // same path wherever it sits. An empty path draws nothing.
        Path p = s.shape.path({{0, 0}, r.size}).offsetBy(r.minX(), r.minY());
        if (p.isEmpty()) return;
        switch (s.paint) {
            case NodeShape::Paint::foreground:
                if (!invisible(n->foreground)) add(FillItem{std::move(p), n->foreground, r, false}, state);
                break;
            case NodeShape::Paint::fill:
                if (!invisible(s.style)) add(FillItem{std::move(p), s.style, r, false}, state);
                break;
            case NodeShape::Paint::stroke:
                // Strokes also need a positive line width.
                if (!invisible(s.style) && s.stroke.lineWidth > 0) add(StrokeItem{std::move(p), s.style, r, s.stroke}, state);
                break;
        }
    }

    DisplayList& list_;
    std::vector<HitRegion>& buttons_;
    double pixel_;
};

// Runs in drawing order and mirrors Painter: a background's content comes before its primary. The
// shown text joins the measured lines with '\n'.
PlacedNode placedTree(const LNode* n) {
    PlacedNode out;
    out.type = n->type;
    out.frame = n->frame;
    if (n->kind == Kind::text || n->kind == Kind::label) {
        std::string shown;
        for (std::size_t i = 0; i < n->measured.lines.size(); ++i) {
            if (i) shown += '\n';
            shown += n->measured.lines[i].text;
        }
        out.text = std::move(shown);
    }
    // An Image's symbol name is in its text field, while a Label keeps it in systemImage.
    if (n->kind == Kind::image || n->kind == Kind::label) out.systemName = n->kind == Kind::image ? n->text : n->systemImage;
    if (n->kind == Kind::help) out.help = n->help;
    if (n->button) out.action = n->button->actionName;
    out.children.reserve(n->children.size());
    // Children in drawing order.
    if (n->kind == Kind::secondary && !n->overlay && n->children.size() > 1) {
        out.children.push_back(placedTree(n->children[1]));
        out.children.push_back(placedTree(n->children[0]));
    } else {
        for (const LNode* c : n->children) out.children.push_back(placedTree(c));
    }
    return out;
}

// JSON has no infinity or NaN, so non-finite values become null. to_chars writes the shortest form
// that round-trips, which fits in 32 bytes, and the assignment turns -0 into 0.
void appendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    if (v == 0) v = 0;  // no "-0"
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

// Shown texts come from snapshot data: invalid UTF-8 must still make valid JSON.
void appendString(std::string& out, std::string_view s) { out += foundation::jsonQuoted(s); }

// Keys always come in the same order. Optional keys are written only when set, and children are
// written recursively in drawing order.
void appendJSON(std::string& out, const PlacedNode& n) {
    out += "{\"type\":";
    appendString(out, n.type);
    out += ",\"frame\":{\"x\":";
    appendNumber(out, n.frame.minX());
    out += ",\"y\":";
    appendNumber(out, n.frame.minY());
    out += ",\"w\":";
    appendNumber(out, n.frame.width());
    out += ",\"h\":";
    appendNumber(out, n.frame.height());
    out += '}';
    if (n.text) {
        out += ",\"text\":";
        appendString(out, *n.text);
    }
    if (n.systemName) {
        out += ",\"systemName\":";
        appendString(out, *n.systemName);
    }
    if (n.help) {
        out += ",\"help\":";
        appendString(out, *n.help);
    }
    if (n.action) {
        out += ",\"action\":";
        appendString(out, *n.action);
    }
    out += ",\"children\":[";
    for (std::size_t i = 0; i < n.children.size(); ++i) {
        if (i) out += ',';
        appendJSON(out, n.children[i]);
    }
    out += "]}";
}

// Works on the declared Node tree, so it needs no layout. Null children are skipped.
void collectActions(const Node& n, std::vector<std::function<void()>>& out) {
    if (const auto* b = std::get_if<NodeButton>(&n.data)) {
        if (b->action) out.push_back(b->action);
    }
    // A secondary with only its primary falls through to the plain loop below.
    if (const auto* s = std::get_if<NodeSecondary>(&n.data); s && n.children.size() > 1) {
        // Drawing order: background, primary, overlay.
        if (!s->overlay) collectActions(*n.children[1], out);
        collectActions(*n.children[0], out);
        if (s->overlay) collectActions(*n.children[1], out);
        return;
    }
    for (const auto& c : n.children)
        if (c) collectActions(*c, out);
}

}  // namespace

// The size is proposed, the root is centred in it and then placed with the same proposal, so the
// sizing answers cached by the size call are reused.
LayoutResult layout(const View& root, Size size, const TextMeasurer& measurer, double scale) {
    detail::Engine engine(measurer, scale);
    LNode* top = engine.resolveRoot(root);
    const ProposedSize p{size.width, size.height};
    const detail::Dims d = engine.size(top, p);
    // The answer is centred in the offered size.
    const Point origin{(size.width - d.size.width) / 2, (size.height - d.size.height) / 2};
    engine.place(top, {std::isfinite(origin.x) ? origin.x : 0, std::isfinite(origin.y) ? origin.y : 0}, p);
    LayoutResult result;
    result.tree = placedTree(top);
    result.displayList.size = size;
    // Painting starts from a default DrawState: opacity 1 and no shadows.
    Painter(result.displayList, result.buttons, engine.pixel()).paint(top, {});
    return result;
}

bool HitRegion::contains(Point p) const {
    // Back through the transform: solve transform.apply(q) = p for q.
    const double det = transform.xx * transform.yy - transform.xy * transform.yx;
    // A singular or non-finite linear part has no inverse, so no point is inside.
    if (!(std::abs(det) > 1e-12) || !std::isfinite(det)) return false;
    const double dx = p.x - transform.x0, dy = p.y - transform.y0;
    const Point q{(transform.yy * dx - transform.xy * dy) / det, (transform.xx * dy - transform.yx * dx) / det};
    // The rectangle is half-open, so a point on an edge shared by two buttons belongs to only one
    // of them.
    return q.x >= frame.minX() && q.x < frame.maxX() && q.y >= frame.minY() && q.y < frame.maxY();
}

const HitRegion* LayoutResult::hitTest(Point p) const {
    // Searches backwards because later regions were drawn on top.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        if (it->contains(p)) return &*it;
    return nullptr;
}

// Only resolves and sizes the view; nothing is placed or painted.
Size sizeThatFits(const View& view, ProposedSize proposal, const TextMeasurer& measurer) {
    detail::Engine engine(measurer);
    return engine.size(engine.resolveRoot(view), proposal).size;
}

std::string toJSON(const PlacedNode& node) {
    std::string out;
    appendJSON(out, node);
    return out;
}

std::vector<std::function<void()>> buttonActions(const View& root) {
    std::vector<std::function<void()>> out;
    collectActions(root.node(), out);
    return out;
}

}  // namespace ui
