/*
 * Implements the layout engine in three passes over nodes made by make and kept in arena_.
 * Resolution (resolveRoot, resolveInto) turns the declared Node tree into LNodes. It flattens
 * groups, copies environment values into leaves, wraps each resolved child in one node per
 * modifier and fixes stack gaps from the default spacing rules. Sizing (size, compute) answers
 * proposals bottom-up and keeps a few answers per node, with text measured through measureAt and
 * measureText. Placement (place) sizes each node again with the proposal its parent used and
 * writes frames in root coordinates. Geometry readers build and resolve their content only then.
 * resolveRoot comes first; size and place follow on its result.
 */
#include "ui/LayoutEngine.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui::detail {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double defaultSpacing = 8;
constexpr double capHeight = 0.73;  // em, of the monospaced face text is drawn with
constexpr double labelGap = 8;
// Each per-node cache keeps at most this many entries; the oldest entry is dropped first.
constexpr std::size_t cacheLimit = 8;

bool same(const std::optional<double>& a, const std::optional<double>& b) {
    // Two absent values match. NaN never equals itself, so a NaN proposal never hits a cache.
    return a.has_value() == b.has_value() && (!a || *a == *b);
}
bool same(const ProposedSize& a, const ProposedSize& b) { return same(a.width, b.width) && same(a.height, b.height); }

// Length and proposal access along an axis, so stack code is written once.
double along(Size s, Axis a) { return a == Axis::horizontal ? s.width : s.height; }
double across(Size s, Axis a) { return a == Axis::horizontal ? s.height : s.width; }
std::optional<double> along(ProposedSize p, Axis a) { return a == Axis::horizontal ? p.width : p.height; }
std::optional<double> across(ProposedSize p, Axis a) { return a == Axis::horizontal ? p.height : p.width; }
// On the horizontal axis the major length is the width: proposal(horizontal, 50, nullopt) is {50,
// none}.
ProposedSize proposal(Axis a, std::optional<double> major, std::optional<double> minor) {
    return a == Axis::horizontal ? ProposedSize{major, minor} : ProposedSize{minor, major};
}
Point point(Axis a, double major, double minor) { return a == Axis::horizontal ? Point{major, minor} : Point{minor, major}; }

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

double horizontalGuide(HorizontalAlignment a, double width) {
    switch (a) {
        case HorizontalAlignment::leading: return 0;
        case HorizontalAlignment::center: return width / 2;
        case HorizontalAlignment::trailing: return width;
    }
    return 0;
}

double verticalGuide(VerticalAlignment a, const Dims& d) {
    switch (a) {
        case VerticalAlignment::top: return 0;
        case VerticalAlignment::center: return d.size.height / 2;
        case VerticalAlignment::bottom: return d.size.height;
        // Without a baseline, both text guides use the bottom of the view.
        case VerticalAlignment::firstTextBaseline: return d.firstBaseline.value_or(d.size.height);
        case VerticalAlignment::lastTextBaseline: return d.lastBaseline.value_or(d.size.height);
    }
    return 0;
}

// Where a child goes inside a box so their `a` guides coincide; a box without explicit
// baselines uses its bottom for them.
Point aligned(Alignment a, const Dims& box, const Dims& child) {
    // Box width 100, child width 40 and centre alignment give x 50 − 20 = 30.
    return {horizontalGuide(a.horizontal, box.size.width) - horizontalGuide(a.horizontal, child.size.width),
            verticalGuide(a.vertical, box) - verticalGuide(a.vertical, child)};
}
Point aligned(Alignment a, Size box, const Dims& child) { return aligned(a, Dims{box, std::nullopt, std::nullopt}, child); }

// The reported size replaces the child's, and its baselines move down by dy into the new box.
Dims shifted(const Dims& child, Size size, double dy) {
    Dims d{size, std::nullopt, std::nullopt};
    if (child.firstBaseline) d.firstBaseline = *child.firstBaseline + dy;
    if (child.lastBaseline) d.lastBaseline = *child.lastBaseline + dy;
    return d;
}

// Only finite, non-negative lengths count. A negative, NaN or infinite fixed length leaves that
// axis unfixed.
bool usable(const std::optional<double>& v) { return v && std::isfinite(*v) && *v >= 0; }

// Edges are indexed top 0, leading 1, bottom 2, trailing 3. Each edge gets 0 in the one category
// that pairs with a text on that side. A top edge answers belowText, so a text above it sets the
// gap alone.
EdgeSpacing ordinaryEdge(int edge) {
    EdgeSpacing e;
    static constexpr EdgeSpacing::Category cats[4] = {EdgeSpacing::belowText, EdgeSpacing::rightOfText,
                                                      EdgeSpacing::aboveText, EdgeSpacing::leftOfText};
    e.values[cats[edge]] = 0.0;
    return e;
}

Spacing ordinarySpacing() {
    Spacing s;
    for (int i = 0; i < 4; ++i) s.edges[i] = ordinaryEdge(i);
    return s;
}

// Distance between the trailing edge of one view and the leading edge of the next.
double distance(const EdgeSpacing& a, const EdgeSpacing& b) {
    std::optional<double> best;
    for (int c = 0; c < EdgeSpacing::plain; ++c)
        if (a.values[c] && b.values[c]) best = std::max(best.value_or(-inf), *a.values[c] + *b.values[c]);
    if (best) return *best;
    const auto& pa = a.values[EdgeSpacing::plain];
    const auto& pb = b.values[EdgeSpacing::plain];
    if (pa || pb) return std::max(pa.value_or(-inf), pb.value_or(-inf));
    return defaultSpacing;
}

}  // namespace

void EdgeSpacing::merge(const EdgeSpacing& o) {
    // Keeps the larger value in each category. A category o leaves unset keeps its own value.
    for (int c = 0; c < count; ++c)
        if (o.values[c]) values[c] = std::max(values[c].value_or(-inf), *o.values[c]);
}

Engine::Engine(const TextMeasurer& measurer, double scale)
    : measurer_(measurer), pixel_(scale > 0 && std::isfinite(scale) ? 1 / scale : 0.5) {}

LNode* Engine::make(Kind kind, const char* type) {
    // The arena owns every node; callers keep only raw pointers to it.
    LNode& n = arena_.emplace_back();
    n.kind = kind;
    n.type = type;
    return &n;
}

// ---- Resolution ------------------------------------------------------------------------------

LNode* Engine::resolveRoot(const View& root) {
    // The first pass runs with no axis. If it yields several views, that list is thrown away and
    // resolution runs again with the vertical axis, so spacers learn the axis of the implicit
    // VStack.
    std::vector<LNode*> list;
    resolveInto(root.nodePtr(), Env{}, std::nullopt, list);
    if (list.size() > 1) {
        // Several views at the root stack vertically; their spacers follow that axis.
        list.clear();
        resolveInto(root.nodePtr(), Env{}, Axis::vertical, list);
    }
    return combine(std::move(list), true, Alignment::center());
}

// One node for a list of views: itself, an empty node, or an implicit stack.
LNode* Engine::combine(std::vector<LNode*> list, bool vertical, Alignment alignment) {
    // A single view is returned as it is. Several views become a VStack with default gaps when
    // vertical, or else a ZStack with the given alignment.
    if (list.size() == 1) return list.front();
    if (list.empty()) return make(Kind::empty, "EmptyView");
    LNode* n;
    if (vertical) {
        n = make(Kind::stack, "VStack");
        n->axis = Axis::vertical;
        n->hAlign = alignment.horizontal;
        n->children = std::move(list);
        computeGaps(n, std::nullopt);
    } else {
        n = make(Kind::zstack, "ZStack");
        n->alignment = alignment;
        n->children = std::move(list);
    }
    return n;
}

void Engine::resolveInto(const std::shared_ptr<const Node>& node, const Env& env, std::optional<Axis> stackAxis,
                         std::vector<LNode*>& out) {
    // A null node resolves to nothing.
    if (!node) return;
    const Node& nd = *node;

    // A unary modifier applies to each view its content resolves to (Group flattening).
    auto eachChild = [&](auto&& wrapOne) {
        // Only the first child is content. A group there yields several views, and each gets its
        // own copy of the modifier node.
        std::vector<LNode*> inner;
        if (!nd.children.empty()) resolveInto(nd.children[0], env, stackAxis, inner);
        for (LNode* c : inner) out.push_back(wrapOne(c));
    };
    auto unary = [&](Kind kind, const char* type, auto&& setup) {
        eachChild([&](LNode* c) {
            LNode* n = make(kind, type);
            n->children = {c};
            setup(n, c);
            return n;
        });
    };
    // Modifier wrappers pass their child's priority up, so stacks see a layoutPriority through the
    // modifiers around it.
    auto keepPriority = [](LNode* n, LNode* c) { n->priority = c->priority; };

    std::visit(
        [&](const auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, NodeEmpty>) {
            } else if constexpr (std::is_same_v<T, NodeGroup>) {
                // A group adds no node: its children join the parent's list with the same stack
                // axis.
                for (const auto& c : nd.children) resolveInto(c, env, stackAxis, out);
            } else if constexpr (std::is_same_v<T, NodeEnv>) {
                // The environment is copied, so changes reach only this subtree. monospacedDigit
                // can be turned on here but never off.
                Env e = env;
                const EnvChange& ch = d.change;
                if (ch.font) e.font = *ch.font;
                if (ch.foreground) e.foreground = *ch.foreground;
                if (ch.tracking) e.tracking = *ch.tracking;
                if (ch.lineLimit) e.lineLimit = *ch.lineLimit;
                if (ch.monospacedDigit) e.monospacedDigit = true;
                if (ch.dynamicRange) e.dynamicRange = *ch.dynamicRange;
                if (!nd.children.empty()) resolveInto(nd.children[0], e, stackAxis, out);
            } else if constexpr (std::is_same_v<T, NodeText>) {
                LNode* n = make(Kind::text, "Text");
                n->text = d.text;
                n->textStyle = {env.font, env.tracking, env.monospacedDigit};
                n->lineLimit = env.lineLimit;
                // A line limit below 1 becomes 1, so 0 still shows one line.
                if (n->lineLimit) n->lineLimit = std::max(1, *n->lineLimit);
                n->foreground = env.foreground;
                out.push_back(n);
            } else if constexpr (std::is_same_v<T, NodeImage>) {
                LNode* n = make(Kind::image, "Image");
                n->text = d.name;
                // The symbol is looked up at the environment's font size and weight and may be
                // absent; the name is kept in text for the inspector.
                n->symbol = ui::symbol(d.name, env.font.size, env.font.weight);
                n->foreground = env.foreground;
                out.push_back(n);
            } else if constexpr (std::is_same_v<T, NodeLabel>) {
                LNode* n = make(Kind::label, "Label");
                n->text = d.title;
                n->systemImage = d.systemImage;
                n->symbol = ui::symbol(d.systemImage, env.font.size, env.font.weight);
                n->textStyle = {env.font, env.tracking, env.monospacedDigit};
                n->lineLimit = env.lineLimit;
                if (n->lineLimit) n->lineLimit = std::max(1, *n->lineLimit);
                n->foreground = env.foreground;
                out.push_back(n);
            } else if constexpr (std::is_same_v<T, NodeButton>) {
                std::vector<LNode*> label;
                // The label is resolved with no axis and combined into a ZStack if it is several
                // views. The button takes the combined label's priority.
                if (!nd.children.empty()) resolveInto(nd.children[0], env, std::nullopt, label);
                LNode* n = make(Kind::button, "Button");
                n->button = &d;
                n->children = {combine(std::move(label), false, Alignment::center())};
                n->priority = n->children[0]->priority;
                out.push_back(n);
            } else if constexpr (std::is_same_v<T, NodeSpacer>) {
                LNode* n = make(Kind::spacer, "Spacer");
                n->spacerAxis = stackAxis;
                // A missing or non-finite minimum becomes 8; a negative one becomes 0.
                n->spacerMin = d.minLength && std::isfinite(*d.minLength) ? std::max(0.0, *d.minLength) : defaultSpacing;
                // −inf puts spacers in the last priority group, so a stack gives them space only
                // after everything else.
                n->priority = -inf;
                out.push_back(n);
            } else if constexpr (std::is_same_v<T, NodeColor>) {
                static constexpr const char* names[] = {"Color", "LinearGradient", "RadialGradient", "AngularGradient"};
                // The type name is chosen by the alternative index the style holds; with no style
                // it is "Color".
                LNode* n = make(Kind::color, names[d.style ? d.style->index() : 0]);
                n->foreground = d.style ? *d.style : ShapeStyle(d.color);
                out.push_back(n);
            } else if constexpr (std::is_same_v<T, NodeShape>) {
                LNode* n = make(Kind::shape, d.shape.typeName());
                n->shape = &d;
                n->foreground = env.foreground;
                out.push_back(n);
            } else if constexpr (std::is_same_v<T, NodeStack>) {
                std::vector<LNode*> kids;
                // Children are resolved with the stack's axis, so spacers inside know which way
                // they grow.
                for (const auto& c : nd.children) resolveInto(c, env, d.axis, kids);
                LNode* n = make(Kind::stack, d.axis == Axis::horizontal ? "HStack" : "VStack");
                n->axis = d.axis;
                n->hAlign = d.horizontal;
                n->vAlign = d.vertical;
                n->children = std::move(kids);
                computeGaps(n, d.spacing);
                out.push_back(n);
            } else if constexpr (std::is_same_v<T, NodeZStack>) {
                std::vector<LNode*> kids;
                for (const auto& c : nd.children) resolveInto(c, env, std::nullopt, kids);
                LNode* n = make(Kind::zstack, "ZStack");
                n->alignment = d.alignment;
                n->children = std::move(kids);
                out.push_back(n);
            } else if constexpr (std::is_same_v<T, NodeGeometry>) {
                LNode* n = make(Kind::geometry, "GeometryReader");
                n->geometry = &d;
                // The environment is kept with the node, because the reader's content is resolved
                // only during placement.
                n->env = std::make_unique<Env>(env);
                out.push_back(n);
            } else if constexpr (std::is_same_v<T, NodeNamed>) {
                unary(Kind::named, d.typeName, keepPriority);
            } else if constexpr (std::is_same_v<T, NodeFrame>) {
                const FrameSpec& f = d.frame;
                // Any bound, even a NaN one dropped later, makes the frame flexible.
                const bool flexible = f.minWidth || f.idealWidth || f.maxWidth || f.minHeight || f.idealHeight ||
                                      f.maxHeight;
                FrameSpec fixed{usable(f.width) ? f.width : std::nullopt,
                                usable(f.height) ? f.height : std::nullopt};
                fixed.alignment = f.alignment;
                const bool hasFixed = fixed.width || fixed.height;
                // Normalised bounds: min >= 0, ideal >= min, max >= ideal (each raised if needed).
                FrameSpec flex;
                flex.alignment = f.alignment;
                auto norm = [](std::optional<double> lo, std::optional<double> id, std::optional<double> hi,
                               std::optional<double>& outLo, std::optional<double>& outId,
                               std::optional<double>& outHi) {
                    auto clean = [](std::optional<double> v) {
                        return v && !std::isnan(*v) ? v : std::optional<double>{};
                    };
                    // NaN bounds are removed but infinities stay. Min 50, ideal 20, max 30 become
                    // 50, 50 and 50.
                    lo = clean(lo), id = clean(id), hi = clean(hi);
                    if (lo) lo = std::max(*lo, 0.0);
                    if (id && lo) id = std::max(*id, *lo);
                    if (id && !lo) id = std::max(*id, 0.0);
                    if (hi) hi = std::max(*hi, id ? *id : (lo ? *lo : 0.0));
                    outLo = lo, outId = id, outHi = hi;
                };
                norm(f.minWidth, f.idealWidth, f.maxWidth, flex.minWidth, flex.idealWidth, flex.maxWidth);
                norm(f.minHeight, f.idealHeight, f.maxHeight, flex.minHeight, flex.idealHeight, flex.maxHeight);
                eachChild([&](LNode* c) {
                    LNode* inner = c;
                    // With both kinds, the fixed frame sits inside the flexible one. A frame with
                    // no usable fixed length and no bounds still gets a fixed node, which passes
                    // proposals through.
                    if (hasFixed || !flexible) {
                        inner = make(Kind::frame, "frame");
                        inner->children = {c};
                        inner->frameSpec = fixed;
                    }
                    if (!flexible) return inner;
                    LNode* n = make(Kind::flexFrame, "frame");
                    n->children = {inner};
                    n->frameSpec = flex;
                    return n;
                });
            } else if constexpr (std::is_same_v<T, NodePadding>) {
                unary(Kind::padding, "padding", [&](LNode* n, LNode*) {
                    // A non-finite amount pads by 0. insets follow the order top, leading, bottom,
                    // trailing, and unselected edges get 0.
                    const double a = std::isfinite(d.amount) ? d.amount : 0;
                    const Edge order[4] = {Edge::top, Edge::leading, Edge::bottom, Edge::trailing};
                    for (int i = 0; i < 4; ++i) n->insets[i] = d.edges.contains(order[i]) ? a : 0;
                });
            } else if constexpr (std::is_same_v<T, NodeSecondary>) {
                eachChild([&](LNode* primary) {
                    std::vector<LNode*> content;
                    // The secondary content is resolved again for each primary, so every wrapped
                    // copy owns separate nodes.
                    if (nd.children.size() > 1) resolveInto(nd.children[1], env, std::nullopt, content);
                    LNode* n = make(Kind::secondary, d.overlay ? "overlay" : "background");
                    n->overlay = d.overlay;
                    n->alignment = d.alignment;
                    n->children = {primary};
                    // Empty content leaves a node with only its primary; size and place then
                    // ignore the secondary.
                    if (!content.empty()) n->children.push_back(combine(std::move(content), false, d.alignment));
                    n->priority = primary->priority;
                    return n;
                });
            } else if constexpr (std::is_same_v<T, NodePriority>) {
                unary(Kind::priority, "layoutPriority", [&](LNode* n, LNode*) {
                    // A NaN priority counts as 0.
                    n->priority = std::isnan(d.priority) ? 0 : d.priority;
                });
            } else if constexpr (std::is_same_v<T, NodeShadow>) {
                unary(Kind::shadow, "shadow", [&](LNode* n, LNode* c) {
                    n->shadowColor = d.color;
                    // The radius is kept at 0 or above, and non-finite radius or offsets become 0.
                    n->shadowRadius = std::isfinite(d.radius) ? std::max(0.0, d.radius) : 0;
                    n->shadowX = std::isfinite(d.x) ? d.x : 0;
                    n->shadowY = std::isfinite(d.y) ? d.y : 0;
                    n->priority = c->priority;
                });
            } else if constexpr (std::is_same_v<T, NodeRotation>) {
                unary(Kind::rotation, "rotationEffect", [&](LNode* n, LNode* c) {
                    // A non-finite angle means no rotation, and a non-finite anchor falls back to
                    // the centre.
                    n->angle = std::isfinite(d.angle.radians) ? d.angle : Angle{};
                    n->anchor = std::isfinite(d.anchor.x) && std::isfinite(d.anchor.y) ? d.anchor : UnitPoint::center();
                    n->priority = c->priority;
                });
            } else if constexpr (std::is_same_v<T, NodeOpacity>) {
                unary(Kind::opacity, "opacity", [&](LNode* n, LNode* c) {
                    // Stored as given; Painter clamps it when drawing.
                    n->value = d.opacity;
                    n->priority = c->priority;
                });
            } else if constexpr (std::is_same_v<T, NodeHelp>) {
                unary(Kind::help, "help", [&](LNode* n, LNode* c) {
                    n->help = d.text;
                    n->priority = c->priority;
                });
            } else if constexpr (std::is_same_v<T, NodeButtonStyle>) {
                unary(Kind::buttonStyle, "buttonStyle", keepPriority);
            }
        },
        nd.data);
}

// ---- Default spacing -------------------------------------------------------------------------

const Spacing& Engine::spacingOf(LNode* n) {
    // The answer is worked out once and kept in n->spacing. Later changes to the children would
    // not show.
    if (n->spacing) return *n->spacing;
    Spacing s;
    switch (n->kind) {
        case Kind::empty: break;
        case Kind::text:
        case Kind::label: {
            const double size = n->textStyle.font.size;
            const double a = fontAscent * size, dsc = fontDescent * size;
            const double lineHeight = a + dsc;
            // ts is a tenth of the line height rounded up to the pixel grid: line height 12 with
            // pixel 0.5 gives 2.4, then ceil 3, so 1.5. The 1e-9 keeps exact multiples from
            // rounding up a step.
            const double ts = std::ceil(0.1 * lineHeight / pixel_ - 1e-9) * pixel_;
            const double ls = lineHeight + ts;
            // Above a text, the gap from an ordinary view places its ascent one line pitch (ls)
            // below that view. textLine 0 on both edges lets two texts or images stack with no
            // gap.
            s.edges[0].values[EdgeSpacing::aboveText] = ls - a;
            s.edges[0].values[EdgeSpacing::textLine] = 0.0;
            // Below a text, the gap is the pitch less the cap height, but never less than ts plus
            // the descent.
            s.edges[2].values[EdgeSpacing::belowText] = std::max(ls - capHeight * size, ts + dsc);
            s.edges[2].values[EdgeSpacing::textLine] = 0.0;
            break;
        }
        case Kind::image:
            // Images match texts only through textLine, so they touch vertically. Their other
            // edges have no category at all.
            s.edges[0].values[EdgeSpacing::textLine] = 0.0;
            s.edges[2].values[EdgeSpacing::textLine] = 0.0;
            break;
        case Kind::spacer:
            for (int i = 0; i < 4; ++i) {
                const bool vertical = i == 0 || i == 2;
                // With an axis, only the edges facing along it get plain 0; with none, all four
                // do. Those neighbours then touch the spacer.
                if (!n->spacerAxis || (*n->spacerAxis == Axis::vertical) == vertical)
                    s.edges[i].values[EdgeSpacing::plain] = 0.0;
            }
            break;
        case Kind::shape:
        case Kind::color:
        case Kind::geometry: s = ordinarySpacing(); break;
        case Kind::stack: {
            if (n->children.empty()) break;
            const bool h = n->axis == Axis::horizontal;
            // Leading/top edge from the first child, trailing/bottom from the last, the
            // cross-axis edges from all.
            const int first = h ? 1 : 0, last = h ? 3 : 2;
            const int cross1 = h ? 0 : 1, cross2 = h ? 2 : 3;
            // Stacks with children take the leading edge from the first child and the trailing
            // edge from the last, along the stack's axis.
            s.edges[first] = spacingOf(n->children.front()).edges[first];
            s.edges[last] = spacingOf(n->children.back()).edges[last];
            for (LNode* c : n->children) {
                const Spacing& cs = spacingOf(c);
                s.edges[cross1].merge(cs.edges[cross1]);
                s.edges[cross2].merge(cs.edges[cross2]);
            }
            break;
        }
        case Kind::zstack:
            for (LNode* c : n->children) {
                const Spacing& cs = spacingOf(c);
                // A ZStack's every edge is the per-category maximum over its children.
                for (int i = 0; i < 4; ++i) s.edges[i].merge(cs.edges[i]);
            }
            break;
        case Kind::frame:
        case Kind::flexFrame: {
            s = spacingOf(n->children[0]);
            const FrameSpec& f = n->frameSpec;
            const bool fixesWidth = n->kind == Kind::frame ? f.width.has_value()
                                                           : (f.minWidth || f.idealWidth || f.maxWidth);
            const bool fixesHeight = n->kind == Kind::frame ? f.height.has_value()
                                                            : (f.minHeight || f.idealHeight || f.maxHeight);
            // An axis the frame constrains gets ordinary edges on both of its sides. The child's
            // text spacing no longer reaches there.
            if (fixesWidth) s.edges[1] = ordinaryEdge(1), s.edges[3] = ordinaryEdge(3);
            if (fixesHeight) s.edges[0] = ordinaryEdge(0), s.edges[2] = ordinaryEdge(2);
            break;
        }
        case Kind::padding:
            s = spacingOf(n->children[0]);
            for (int i = 0; i < 4; ++i)
                if (n->insets[i] != 0) s.edges[i] = ordinaryEdge(i);
            break;
        default:
            // Wrappers take their child's spacing; a node with no children gets none.
            if (!n->children.empty()) s = spacingOf(n->children[0]);
            break;
    }
    n->spacing = s;
    return *n->spacing;
}

void Engine::computeGaps(LNode* stack, std::optional<double> spacing) {
    const auto& kids = stack->children;
    // k children have k − 1 gaps, and an empty stack has none.
    stack->gaps.assign(kids.empty() ? 0 : kids.size() - 1, 0);
    const bool h = stack->axis == Axis::horizontal;
    for (std::size_t i = 0; i + 1 < kids.size(); ++i) {
        // A finite explicit spacing is used for every gap. Otherwise each gap pairs the trailing
        // edge of one child (3 in an HStack, 2 in a VStack) with the leading edge of the next.
        if (spacing && std::isfinite(*spacing)) {
            stack->gaps[i] = *spacing;
        } else {
            const auto& a = spacingOf(kids[i]).edges[h ? 3 : 2];
            const auto& b = spacingOf(kids[i + 1]).edges[h ? 1 : 0];
            stack->gaps[i] = distance(a, b);
        }
    }
}

// ---- Sizing ----------------------------------------------------------------------------------

Dims Engine::size(LNode* n, ProposedSize p) {
    // Leaves other than text answer faster than a cache lookup.
    switch (n->kind) {
        case Kind::empty:
        case Kind::image:
        case Kind::shape:
        case Kind::color:
        case Kind::spacer:
        case Kind::geometry: return compute(n, p);
        default: break;
    }
    // Linear search through at most 8 entries; exact matches only, compared with same.
    for (const auto& e : n->cache)
        if (same(e.proposal, p)) return e.dims;
    Dims d = compute(n, p);
    // The oldest answer is dropped first.
    if (n->cache.size() >= cacheLimit) n->cache.erase(n->cache.begin());
    n->cache.push_back({p, d});
    return d;
}

// One measurement per (width, line limit). Nothing shows in no width, and a width that holds the
// ideal lines changes nothing, so neither asks the measurer.
const TextMeasurement& Engine::measureAt(LNode* n, std::optional<double> width, std::optional<int> limit) {
    // Measurements are cached per node by width and limit, apart from the sizing cache.
    for (const auto& e : n->textCache)
        if (same(e.width, width) && e.lineLimit == limit) return e.measurement;
    TextMeasurement m;
    // No width means the ideal, unwrapped lines.
    if (!width) {
        m = measurer_.measure(n->text, n->textStyle, width, limit);
    } else if (*width > 0) {
        // The ideal is measured (or found) first, and it is reused when the width already holds
        // it.
        const TextMeasurement& ideal = measureAt(n, std::nullopt, limit);
        if (*width >= ideal.size.width) m = ideal;
        else m = measurer_.measure(n->text, n->textStyle, width, limit);
    }
    auto up = [&](double v) { return std::ceil(v / pixel_ - 1e-9) * pixel_; };
    // Sizes round up to the pixel grid: width 10.2 at pixel 0.5 gives ceil(20.4) = 21, so 10.5.
    m.size = {up(m.size.width), up(m.size.height)};
    if (n->textCache.size() >= cacheLimit) n->textCache.erase(n->textCache.begin());
    n->textCache.push_back({width, limit, std::move(m)});
    return n->textCache.back().measurement;
}

// Text: the measurer's answer for the proposed width; lines that do not fit the proposed
// height are dropped (at least one stays, cut at the tail); sizes rounded up to the pixel grid.
const TextMeasurement& Engine::measureText(LNode* n, ProposedSize p) {
    std::optional<double> width = p.width;
    // An infinite or NaN width counts as unproposed, and a negative width as 0.
    if (width && (std::isinf(*width) || std::isnan(*width))) width.reset();
    if (width) width = std::max(0.0, *width);
    const TextMeasurement& full = measureAt(n, width, n->lineLimit);
    // Three lines of height 45 offered 32 give line height 15 and floor(32/15) = 2 lines that fit,
    // so the text is measured again with limit 2. At least one line always stays, and an existing
    // line limit can only lower it.
    if (p.height && std::isfinite(*p.height) && full.lines.size() > 1 && full.size.height > *p.height + 1e-9) {
        const double lineHeight = full.size.height / static_cast<double>(full.lines.size());
        const int fit = std::max(1, static_cast<int>(std::floor((*p.height + 1e-9) / lineHeight)));
        const int limit = n->lineLimit ? std::min(*n->lineLimit, fit) : fit;
        if (limit < static_cast<int>(full.lines.size())) return measureAt(n, width, limit);
    }
    return full;
}

struct Engine::LabelPlan {
    Dims dims;
    Rect icon, title;
    const TextMeasurement* text;
};

// Label: icon, a gap, then the title; the icon centred on the title's first line.
Engine::LabelPlan Engine::planLabel(LNode* n, ProposedSize p) {
    // The icon and the 8-point gap come off the title's width: icon 16 leaves proposal − 24.
    const Size icon = n->symbol ? n->symbol->size : Size{};
    const double lead = n->symbol ? icon.width + labelGap : 0;
    ProposedSize tp = p;
    if (tp.width) tp.width = std::max(0.0, *tp.width - lead);
    const TextMeasurement& m = measureText(n, tp);
    const double size = n->textStyle.font.size;
    // lineCentre is the middle of the first line's ascent-to-descent span, measured from the
    // title's top through its first baseline.
    const double lineCentre = m.firstBaseline + (fontDescent - fontAscent) * size / 2;
    double iconTop = n->symbol ? lineCentre - icon.height / 2 : 0;
    double titleTop = 0;
    // If centring puts the icon above the title, both move down so the higher one starts at 0.
    // lineCentre 7 and icon height 20 give iconTop 0 and titleTop 3.
    const double top = std::min(iconTop, titleTop);
    iconTop -= top;
    titleTop -= top;
    const double height = std::max(iconTop + icon.height, titleTop + m.size.height);
    LabelPlan plan;
    plan.icon = {{0, iconTop}, icon};
    plan.title = {{lead, titleTop}, m.size};
    // Baselines move down with the title; width is lead plus the title width.
    plan.dims = {{lead + m.size.width, height}, m.firstBaseline + titleTop, m.lastBaseline + titleTop};
    plan.text = &m;
    return plan;
}

struct Engine::StackPlan {
    Dims dims;
    std::vector<Rect> rects;  // children, relative to the stack
    std::vector<ProposedSize> proposals;
};

// H/VStack: divides the major proposal among children by priority, then flexibility (least
// flexible first), each offered an equal share of what is left; proposes its own minor proposal
// on the minor axis; reports the sum of sizes and gaps by the extent of the aligned children.
Engine::StackPlan Engine::planStack(LNode* n, ProposedSize p) {
    const Axis ax = n->axis;
    const auto& kids = n->children;
    const std::size_t k = kids.size();
    StackPlan plan;
    plan.rects.resize(k);
    plan.proposals.resize(k);
    std::vector<Dims> dims(k);
    const std::optional<double> major = along(p, ax), minor = across(p, ax);
    const double totalGap = std::accumulate(n->gaps.begin(), n->gaps.end(), 0.0);

    // With no major proposal, every child is asked for its ideal length with the stack's minor
    // proposal.
    if (!major) {
        for (std::size_t i = 0; i < k; ++i) {
            plan.proposals[i] = proposal(ax, std::nullopt, minor);
            dims[i] = size(kids[i], plan.proposals[i]);
        }
    } else {
        std::vector<double> minLen(k), flex(k);
        for (std::size_t i = 0; i < k; ++i) {
            // Each child is probed at 0 and at infinity along the axis. The difference is its
            // flexibility, and inf − inf gives NaN, which counts as 0.
            minLen[i] = along(size(kids[i], proposal(ax, 0.0, minor)).size, ax);
            const double maxLen = along(size(kids[i], proposal(ax, inf, minor)).size, ax);
            flex[i] = maxLen - minLen[i];
            if (std::isnan(flex[i])) flex[i] = 0;
        }
        std::vector<std::size_t> order(k);
        std::iota(order.begin(), order.end(), 0);
        // Higher priority goes first. Among children that are both infinitely flexible, the larger
        // minimum goes first; otherwise the less flexible one goes first. Ties keep declaration
        // order because both sorts are stable.
        auto before = [&](std::size_t a, std::size_t b) {
            if (kids[a]->priority != kids[b]->priority) return kids[a]->priority > kids[b]->priority;
            if (std::isinf(flex[a]) && std::isinf(flex[b])) return minLen[a] > minLen[b];
            return flex[a] < flex[b];
        };
        // Stacks hold a handful of children: an insertion sort, stable and without the buffer
        // std::stable_sort would allocate on every sizing.
        if (k <= 32) {
            for (std::size_t i = 1; i < k; ++i)
                for (std::size_t j = i; j > 0 && before(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
        } else {
            std::stable_sort(order.begin(), order.end(), before);
        }
        // Start from the major proposal less all gaps: 200 with two gaps of 8 leaves 184.
        double available = *major - totalGap;
        // Reserve the minimums of everything below the first priority group.
        if (k > 0)
            for (std::size_t i = 0; i < k; ++i)
                if (kids[i]->priority < kids[order[0]]->priority) available -= minLen[i];
        std::size_t idx = 0;
        while (idx < k) {
            const double prio = kids[order[idx]]->priority;
            std::size_t end = idx;
            while (end < k && kids[order[end]]->priority == prio) ++end;
            // Each lower group gets back the minimums reserved for it once its turn comes.
            if (idx > 0)
                for (std::size_t j = idx; j < end; ++j) available += minLen[order[j]];
            // Tiny leftovers are treated as 0 so a share does not come out negative.
            if (std::fabs(available) < 1e-9) available = 0;
            std::size_t remaining = end - idx;
            for (std::size_t j = idx; j < end; ++j, --remaining) {
                const std::size_t c = order[j];
                if (std::isnan(available)) available = 0;
                // A share never goes below 0. With 100 left for three equal children, the first is
                // offered 33.3; if it takes 20, the next two split 80, so 40 each.
                const double share = std::max(available / static_cast<double>(remaining), 0.0);
                plan.proposals[c] = proposal(ax, share, minor);
                dims[c] = size(kids[c], plan.proposals[c]);
                // An infinite major stays infinite, so every child is offered infinity.
                if (std::isfinite(available)) available -= along(dims[c].size, ax);
                if (std::fabs(available) < 1e-9) available = 0;  // no rounding residue for the next share
            }
            idx = end;
        }
    }

    // Major axis: children in order with the gaps between them.
    double cursor = 0;
    // Children sit end to end in declaration order. Lengths 30 and 40 with gap 8 give origins 0
    // and 38 and a total of 78.
    for (std::size_t i = 0; i < k; ++i) {
        plan.rects[i].size = dims[i].size;
        const double len = along(dims[i].size, ax);
        plan.rects[i].origin = point(ax, cursor, 0);
        cursor += len + (i + 1 < k ? n->gaps[i] : 0);
    }
    // Minor axis: guides on one line; the stack spans the union of the aligned children.
    std::vector<double> pos(k);
    double lo = 0, hi = 0;
    bool unbounded = false;
    // Each child is placed so its guide falls on a common line at 0, and the stack spans the
    // union. A centred VStack with widths 100 and 60 gives positions −50 and −30, width 100 and
    // offsets 0 and 20.
    for (std::size_t i = 0; i < k; ++i) {
        const double extent = across(dims[i].size, ax);
        if (!std::isfinite(extent)) {
            // A child infinite across the axis makes the stack infinite that way and sits at
            // offset 0.
            unbounded = true;
            continue;
        }
        const double guide = ax == Axis::horizontal ? verticalGuide(n->vAlign, dims[i])
                                                    : horizontalGuide(n->hAlign, dims[i].size.width);
        pos[i] = -guide;
        lo = std::min(lo, pos[i]);
        hi = std::max(hi, pos[i] + extent);
    }
    const double minorSize = unbounded ? inf : hi - lo;
    for (std::size_t i = 0; i < k; ++i) {
        const double offset = std::isfinite(across(dims[i].size, ax)) ? pos[i] - lo : 0;
        if (ax == Axis::horizontal) plan.rects[i].origin.y = offset;
        else plan.rects[i].origin.x = offset;
    }
    plan.dims.size = ax == Axis::horizontal ? Size{cursor, minorSize} : Size{minorSize, cursor};
    for (std::size_t i = 0; i < k; ++i) {
        // Baselines use each child's y offset. The first baseline is the topmost of them and the
        // last is the bottommost.
        const double y = plan.rects[i].origin.y;
        if (dims[i].firstBaseline)
            plan.dims.firstBaseline = std::min(plan.dims.firstBaseline.value_or(inf), y + *dims[i].firstBaseline);
        if (dims[i].lastBaseline)
            plan.dims.lastBaseline = std::max(plan.dims.lastBaseline.value_or(-inf), y + *dims[i].lastBaseline);
    }
    return plan;
}

// Fixed frame: proposes its given lengths (others pass through).
ProposedSize Engine::frameChildProposal(const LNode* n, ProposedSize p) const {
    // A fixed length replaces the proposal on its axis.
    return {n->frameSpec.width ? n->frameSpec.width : p.width, n->frameSpec.height ? n->frameSpec.height : p.height};
}

// Flexible frame, sizing pass: the proposal, or the ideal when there is none, clamped to the bounds.
ProposedSize Engine::flexChildProposal(const LNode* n, ProposedSize p) const {
    // Min 50 and max 100 with proposal 200 give 100. No proposal with ideal 80 gives 80. No
    // proposal and no ideal stays unproposed.
    auto one = [](std::optional<double> v, std::optional<double> lo, std::optional<double> id,
                  std::optional<double> hi) -> std::optional<double> {
        if (!v) v = id;
        if (!v) return std::nullopt;
        if (lo) v = std::max(*v, *lo);
        if (hi) v = std::min(*v, *hi);
        return v;
    };
    const FrameSpec& f = n->frameSpec;
    return {one(p.width, f.minWidth, f.idealWidth, f.maxWidth), one(p.height, f.minHeight, f.idealHeight, f.maxHeight)};
}

Size Engine::flexSize(const LNode* n, ProposedSize p, ProposedSize childP, const Dims* child) const {
    auto one = [](std::optional<double> prop, std::optional<double> lo, std::optional<double> id,
                  std::optional<double> hi, std::optional<double> childProp, double c) {
        if (prop && lo && hi) return std::clamp(*prop, *lo, *hi);
        if (!prop && id) return *id;
        if (lo && hi) return std::clamp(c, *lo, *hi);
        if (lo) return std::max(std::min(childProp.value_or(inf), c), *lo);
        if (hi) return std::min(std::max(childProp.value_or(-inf), c), *hi);
        return c;
    };
    const FrameSpec& f = n->frameSpec;
    // A missing child counts as size 0.
    const Size c = child ? child->size : Size{};
    return {one(p.width, f.minWidth, f.idealWidth, f.maxWidth, childP.width, c.width),
            one(p.height, f.minHeight, f.idealHeight, f.maxHeight, childP.height, c.height)};
}

// Padding: the proposal less the insets, never below 0.
ProposedSize Engine::paddedProposal(const LNode* n, ProposedSize p) const {
    auto shrink = [](std::optional<double> v, double by) -> std::optional<double> {
        if (!v) return v;
        // Width 100 with insets 10 + 10 leaves 80; with insets of 60 each it leaves 0.
        return std::max(0.0, *v - by);
    };
    return {shrink(p.width, n->insets[1] + n->insets[3]), shrink(p.height, n->insets[0] + n->insets[2])};
}

Dims Engine::compute(LNode* n, ProposedSize p) {
    switch (n->kind) {
        case Kind::empty: return {};
        // Text: as measured for the proposal (see measureText).
        case Kind::text: {
            const TextMeasurement& m = measureText(n, p);
            return {m.size, m.firstBaseline, m.lastBaseline};
        }
        // Image: the symbol's own size, whatever is proposed; an unknown symbol takes none.
        case Kind::image:
            if (!n->symbol) return {};
            return {n->symbol->size, n->symbol->baseline, n->symbol->baseline};
        // Label: the title measured in what the icon and gap leave; the union of both.
        case Kind::label: return planLabel(n, p).dims;
        // Shapes, colours and geometry readers take the proposal (10 where there is none);
        // circles the square of the shorter side.
        case Kind::shape:
        case Kind::color:
        case Kind::geometry: {
            // Square shapes take the shorter side: a proposal of 80 × 30 gives 30 × 30.
            Size s{p.width.value_or(10), p.height.value_or(10)};
            if (n->kind == Kind::shape && n->shape->shape.sizing() == Shape::Sizing::square) {
                const double side = std::min(s.width, s.height);
                s = {side, side};
            }
            return {s, std::nullopt, std::nullopt};
        }
        // Spacer: its minimum, or all of a proposal beyond it, along its stack's axis; zero across.
        case Kind::spacer: {
            // A proposal beyond the minimum is taken whole: 50 with minimum 8 gives 50, and 0
            // gives 8. An unproposed length gives the minimum.
            auto grow = [&](std::optional<double> v) { return std::max(v.value_or(-inf), n->spacerMin); };
            if (!n->spacerAxis) return {{grow(p.width), grow(p.height)}, std::nullopt, std::nullopt};
            if (*n->spacerAxis == Axis::horizontal) return {{grow(p.width), 0}, std::nullopt, std::nullopt};
            return {{0, grow(p.height)}, std::nullopt, std::nullopt};
        }
        case Kind::stack: return planStack(n, p).dims;
        // ZStack: proposes its proposal to all; spans the union of its highest-priority children
        // aligned on its alignment.
        case Kind::zstack: {
            if (n->children.empty()) return {};
            // Every child is sized and counts for baselines, but only the highest-priority
            // children set the size.
            double top = -inf;
            for (LNode* c : n->children) top = std::max(top, c->priority);
            double lo[2] = {inf, inf}, hi[2] = {-inf, -inf};
            bool unbounded[2] = {false, false};
            std::vector<std::pair<Dims, Point>> placed;
            for (LNode* c : n->children) {
                const Dims d = size(c, p);
                const Point g{-horizontalGuide(n->alignment.horizontal, d.size.width),
                              -verticalGuide(n->alignment.vertical, d)};
                placed.emplace_back(d, g);
                if (c->priority != top) continue;
                unbounded[0] = unbounded[0] || !std::isfinite(d.size.width);
                unbounded[1] = unbounded[1] || !std::isfinite(d.size.height);
                lo[0] = std::min(lo[0], g.x), hi[0] = std::max(hi[0], g.x + d.size.width);
                lo[1] = std::min(lo[1], g.y), hi[1] = std::max(hi[1], g.y + d.size.height);
            }
            Dims out{{unbounded[0] ? inf : hi[0] - lo[0], unbounded[1] ? inf : hi[1] - lo[1]}, std::nullopt,
                     std::nullopt};
            for (const auto& [d, g] : placed) {
                // Baselines are measured from the top of the union; a child with no finite offset
                // is skipped.
                const double y = g.y - lo[1];
                if (!std::isfinite(y)) continue;
                if (d.firstBaseline) out.firstBaseline = std::min(out.firstBaseline.value_or(inf), y + *d.firstBaseline);
                if (d.lastBaseline) out.lastBaseline = std::max(out.lastBaseline.value_or(-inf), y + *d.lastBaseline);
            }
            return out;
        }
        // Fixed frame: reports its given lengths, the child's elsewhere; child aligned inside.
        case Kind::frame: {
            const Dims c = size(n->children[0], frameChildProposal(n, p));
            const Size s{n->frameSpec.width.value_or(c.size.width), n->frameSpec.height.value_or(c.size.height)};
            // Frame height 100 with a centred child of 20 puts the child at 40, and its baselines
            // move with it.
            return shifted(c, s, aligned(n->frameSpec.alignment, s, c).y);
        }
        // Flexible frame: proposes the proposal (or its ideal) clamped to its bounds; reports
        // the proposal clamped when both bounds exist, else the child's answer bent towards them.
        case Kind::flexFrame: {
            const ProposedSize cp = flexChildProposal(n, p);
            const Dims c = size(n->children[0], cp);
            const Size s = flexSize(n, p, cp, &c);
            return shifted(c, s, aligned(n->frameSpec.alignment, s, c).y);
        }
        // Padding: the child's size plus the insets.
        case Kind::padding: {
            const Dims c = size(n->children[0], paddedProposal(n, p));
            const Size s{c.size.width + n->insets[1] + n->insets[3], c.size.height + n->insets[0] + n->insets[2]};
            // Baselines move down by the top inset.
            return shifted(c, s, n->insets[0]);
        }
        // Overlay/background: the primary's answer; the secondary has no say.
        case Kind::secondary:
        case Kind::named:
        case Kind::button:
        case Kind::priority:
        case Kind::shadow:
        case Kind::rotation:
        case Kind::opacity:
        case Kind::help:
        case Kind::buttonStyle: return size(n->children[0], p);
    }
    return {};
}

// ---- Placement -------------------------------------------------------------------------------

void Engine::place(LNode* n, Point origin, ProposedSize p) {
    // The same proposal as in sizing, so this normally hits the cache. A non-finite length becomes
    // 0 in the frame.
    Dims d = size(n, p);
    n->frame = {origin, {finiteOr(d.size.width, 0), finiteOr(d.size.height, 0)}};
    const Size s = n->frame.size;
    // Children align in the finite box, not in the infinite answer.
    d.size = s;  // the box children align in
    auto at = [&](Point rel) { return Point{origin.x + finiteOr(rel.x, 0), origin.y + finiteOr(rel.y, 0)}; };
    switch (n->kind) {
        // The measurement is kept for Painter and placedTree.
        case Kind::text: n->measured = measureText(n, p); break;
        case Kind::label: {
            const LabelPlan plan = planLabel(n, p);
            n->measured = *plan.text;
            n->iconFrame = {at(plan.icon.origin), plan.icon.size};
            n->titleFrame = {at(plan.title.origin), plan.title.size};
            break;
        }
        case Kind::stack: {
            // Placement re-runs the division with the final minor length when none was proposed.
            ProposedSize pp = p;
            // With no minor proposal, the stack is divided again using its final minor length.
            // Children then get that length across, and flexible ones fill the stack's width or
            // height.
            if (!across(pp, n->axis)) {
                const double m = across(s, n->axis);
                pp = proposal(n->axis, along(p, n->axis), m);
            }
            const StackPlan plan = planStack(n, pp);
            for (std::size_t i = 0; i < n->children.size(); ++i) place(n->children[i], at(plan.rects[i].origin), plan.proposals[i]);
            break;
        }
        case Kind::zstack:
            for (LNode* c : n->children) {
                // Every child is offered the ZStack's final size and aligned in it.
                const ProposedSize cp{s.width, s.height};
                place(c, at(aligned(n->alignment, d, size(c, cp))), cp);
            }
            break;
        case Kind::geometry: {
            // Content is built for the size the reader got and sits at its top-leading corner.
            n->children.clear();
            if (n->geometry && n->geometry->content) {
                keepAlive_.push_back(n->geometry->content(s));
                resolveInto(keepAlive_.back().nodePtr(), *n->env, std::nullopt, n->children);
            }
            // Every child sits at the reader's own origin and is offered its size.
            for (LNode* c : n->children) place(c, origin, {s.width, s.height});
            break;
        }
        case Kind::frame: {
            const ProposedSize cp = frameChildProposal(n, p);
            place(n->children[0], at(aligned(n->frameSpec.alignment, d, size(n->children[0], cp))), cp);
            break;
        }
        case Kind::flexFrame: {
            // The child gets the final size, except on an axis that was proposed nothing, has no
            // ideal and ended strictly inside its bounds: there it is asked for its ideal again.
            const FrameSpec& f = n->frameSpec;
            auto one = [](std::optional<double> prop, std::optional<double> lo, std::optional<double> id,
                          std::optional<double> hi, double final) -> std::optional<double> {
                // No width proposed, no ideal and bounds 50…200 with final width 120 proposes
                // nothing again, so the child keeps its ideal.
                if (!prop && !id && final > lo.value_or(-inf) && final < hi.value_or(inf)) return std::nullopt;
                return final;
            };
            const ProposedSize cp{one(p.width, f.minWidth, f.idealWidth, f.maxWidth, s.width),
                                  one(p.height, f.minHeight, f.idealHeight, f.maxHeight, s.height)};
            place(n->children[0], at(aligned(f.alignment, d, size(n->children[0], cp))), cp);
            break;
        }
        case Kind::padding:
            // The child is offset by the leading and top insets and gets the reduced proposal.
            place(n->children[0], at({n->insets[1], n->insets[0]}), paddedProposal(n, p));
            break;
        case Kind::secondary: {
            // The primary keeps the original proposal. The secondary is offered the primary's
            // final size and aligned in it.
            place(n->children[0], origin, p);
            if (n->children.size() > 1) {
                const ProposedSize cp{s.width, s.height};
                place(n->children[1], at(aligned(n->alignment, d, size(n->children[1], cp))), cp);
            }
            break;
        }
        case Kind::named:
        case Kind::button:
        case Kind::priority:
        case Kind::shadow:
        case Kind::rotation:
        case Kind::opacity:
        case Kind::help:
        case Kind::buttonStyle: place(n->children[0], origin, p); break;
        case Kind::empty:
        case Kind::image:
        case Kind::shape:
        case Kind::color:
        case Kind::spacer: break;
    }
}

}  // namespace ui::detail
