/*
 * Builds the immutable node tree that View values stand for. Every builder and modifier makes a
 * new shared const Node holding one NodeData alternative and its child pointers. Wrapping
 * modifiers put the previous view's node as the only child, so a chain of modifiers nests with the
 * last one outermost. Environment modifiers become NodeEnv wrappers, while background and overlay
 * make a two-child NodeSecondary. Shapes keep a path function and a trim range that is applied
 * only when a path is requested. Containers turn their child Views into node pointers, and the
 * ForEach variants flatten into a Group.
 */
#include "ui/View.hpp"

#include <charconv>

#include "ui/Node.hpp"

namespace ui {

namespace {

// Nodes are created const and held by shared_ptr, so one subtree can sit under several Views
// without being rebuilt.
std::shared_ptr<const Node> makeNode(NodeData data, std::vector<std::shared_ptr<const Node>> children = {}) {
    return std::make_shared<const Node>(Node{std::move(data), std::move(children)});
}

// The inner node becomes children[0], the slot that isEmpty reads for single-child wrappers.
View wrap(const View& inner, NodeData data) { return View(makeNode(std::move(data), {inner.nodePtr()})); }

View env(const View& inner, EnvChange change) { return wrap(inner, NodeEnv{std::move(change)}); }

// The node pointers keep the views' order, which becomes the container's child order.
std::vector<std::shared_ptr<const Node>> nodes(std::vector<View>&& views) {
    std::vector<std::shared_ptr<const Node>> out;
    out.reserve(views.size());
    for (auto& v : views) out.push_back(v.nodePtr());
    return out;
}

// A function-local static, so every default-constructed View shares one NodeEmpty node, built on
// first use.
const std::shared_ptr<const Node>& emptyNode() {
    static const std::shared_ptr<const Node> node = makeNode(NodeEmpty{});
    return node;
}

}  // namespace

// ---- View ------------------------------------------------------------------------------------

View::View() : node_(emptyNode()) {}
View::View(const Color& color) : node_(makeNode(NodeColor{color})) {}
// A style shown as a view stores Color::clear() in the colour field and carries the style beside
// it.
View::View(const ShapeStyle& style) : node_(makeNode(NodeColor{Color::clear(), style})) {}

View View::named(const char* typeName, const View& body) { return wrap(body, NodeNamed{typeName}); }

// Empty when it resolves to no view at all: EmptyView, a Group of empties, or modifiers around one.
bool View::isEmpty() const {
    // Dispatches on the node's data alternative. A Group is empty only when every child is, so
    // Group{EmptyView(), Group({})} is empty and so is a Group with no children. Single-child
    // wrappers defer to their child. Anything else, including Spacer, Color or Text with empty
    // text, counts as a view.
    return std::visit(
        [&](const auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, NodeEmpty>) {
                return true;
            } else if constexpr (std::is_same_v<T, NodeGroup>) {
                for (const auto& c : node_->children)
                    if (!View(c).isEmpty()) return false;
                return true;
            } else if constexpr (std::is_same_v<T, NodeEnv> || std::is_same_v<T, NodeNamed> ||
                                 std::is_same_v<T, NodeFrame> || std::is_same_v<T, NodePadding> ||
                                 std::is_same_v<T, NodeSecondary> || std::is_same_v<T, NodePriority> ||
                                 std::is_same_v<T, NodeShadow> || std::is_same_v<T, NodeRotation> ||
                                 std::is_same_v<T, NodeOpacity> || std::is_same_v<T, NodeHelp> ||
                                 std::is_same_v<T, NodeButtonStyle>) {
                return node_->children.empty() || View(node_->children[0]).isEmpty();
            } else {
                return false;
            }
        },
        node_->data);
}

// Each environment modifier sets one EnvChange field and leaves the rest at their defaults.
View View::font(const Font& f) const { return env(*this, {.font = f}); }
View View::foregroundStyle(const ShapeStyle& s) const { return env(*this, {.foreground = s}); }
View View::tracking(double t) const { return env(*this, {.tracking = t}); }
// The outer optional is engaged even when n is nullopt, so lineLimit(nullopt) still travels down
// as a change of its own rather than reading as "not set".
View View::lineLimit(std::optional<int> n) const { return env(*this, {.lineLimit = std::optional<std::optional<int>>(std::in_place, n)}); }
View View::monospacedDigit() const { return env(*this, {.monospacedDigit = true}); }
View View::allowedDynamicRange(DynamicRange r) const { return env(*this, {.dynamicRange = r}); }

View View::frame(const FrameSpec& f) const { return wrap(*this, NodeFrame{f}); }
View View::padding(double amount) const { return padding(EdgeSet::all(), amount); }
View View::padding(EdgeSet edges, double amount) const { return wrap(*this, NodePadding{edges, amount}); }

// Children are the primary first, then the secondary; the flag is false here and true for overlay.
View View::background(const View& v, Alignment a) const {
    return View(makeNode(NodeSecondary{false, a}, {nodePtr(), v.nodePtr()}));
}
// The style fills a Rectangle, which takes the whole frame it is offered.
View View::background(const ShapeStyle& s) const { return background(Rectangle().fill(s)); }
View View::overlay(const View& v, Alignment a) const {
    return View(makeNode(NodeSecondary{true, a}, {nodePtr(), v.nodePtr()}));
}
View View::overlay(const ShapeStyle& s) const { return overlay(Rectangle().fill(s)); }
View View::layoutPriority(double p) const { return wrap(*this, NodePriority{p}); }

View View::shadow(const Color& color, double radius, double x, double y) const {
    return wrap(*this, NodeShadow{color, radius, x, y});
}
View View::rotationEffect(Angle angle, UnitPoint anchor) const { return wrap(*this, NodeRotation{angle, anchor}); }
View View::opacity(double o) const { return wrap(*this, NodeOpacity{o}); }
View View::help(std::string text) const { return wrap(*this, NodeHelp{std::move(text)}); }
View View::buttonStyle(ButtonStyle s) const { return wrap(*this, NodeButtonStyle{s}); }

// ---- Shapes ----------------------------------------------------------------------------------

Shape::Shape(const char* typeName, PathFunction path, Sizing sizing)
    : typeName_(typeName), path_(std::move(path)), sizing_(sizing) {}

// Returns a modified copy; from and to are stored as given, with no clamping or ordering.
Shape Shape::trim(double from, double to) const {
    Shape s = *this;
    s.from_ = from;
    s.to_ = to;
    return s;
}

View Shape::fill(const ShapeStyle& style) const {
    return View(makeNode(NodeShape{*this, NodeShape::Paint::fill, style, {}}));
}
View Shape::stroke(const ShapeStyle& style, double lineWidth) const {
    return stroke(style, StrokeStyle{.lineWidth = lineWidth});
}
View Shape::stroke(const ShapeStyle& style, const StrokeStyle& strokeStyle) const {
    return View(makeNode(NodeShape{*this, NodeShape::Paint::stroke, style, strokeStyle}));
}
Shape::operator View() const { return View(makeNode(NodeShape{*this, NodeShape::Paint::foreground, {}, {}})); }

// A shape without a path function yields an empty Path. Trimming is skipped when the range covers
// the whole path, so trim(0, 1) and trim(-0.5, 2) both return the untrimmed path.
Path Shape::path(Rect r) const {
    Path p = path_ ? path_(r) : Path{};
    if (from_ <= 0 && to_ >= 1) return p;
    return p.trimmed(from_, to_);
}

Shape Rectangle() {
    return Shape("Rectangle", [](Rect r) {
        Path p;
        p.addRect(r);
        return p;
    });
}

// The circle inscribed in the centred square of the shorter side.
Shape Circle() {
    return Shape(
        "Circle",
        [](Rect r) {
            // For a 40 × 20 rect at the origin, side is 20, giving a 20 × 20 circle at (10, 0).
            const double side = std::min(r.width(), r.height());
            Path p;
            p.addEllipse({{r.midX() - side / 2, r.midY() - side / 2}, {side, side}});
            return p;
        },
        Shape::Sizing::square);
}

Shape PathShape(Path p) {
    // The rectangle is ignored; the moved-in path is returned as a copy on every call.
    return Shape("Path", [p = std::move(p)](Rect) { return p; });
}

// ---- Leaves ----------------------------------------------------------------------------------

std::string LocalizedStringKey::resolved() const {
    std::string out;
    out.reserve(key.size());
    std::size_t arg = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // "%%" is checked before "%lld", so "%%lld" gives the literal "%lld". For key "%lld%% of
        // %lld" with arguments {42}, the result is "42% of %lld", because a placeholder with no
        // argument left is copied character by character.
        if (key[i] == '%' && i + 1 < key.size() && key[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (key.compare(i, 4, "%lld") == 0 && arg < arguments.size()) {
            // 24 bytes hold any 64-bit integer: at most 19 digits and a sign.
            char buf[24];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, arguments[arg++]);
            out.append(buf, end);
            // Skips the rest of "%lld"; the loop's increment moves past the 'd'.
            i += 3;
        } else {
            out += key[i];
        }
    }
    return out;
}

View Text(const LocalizedStringKey& key) { return View(makeNode(NodeText{key.resolved()})); }
View TextVerbatim(std::string text) { return View(makeNode(NodeText{std::move(text)})); }
// The style argument is not read; the text is always foundation::shortTime of the date.
View Text(foundation::Date date, DateStyle) { return View(makeNode(NodeText{foundation::shortTime(date)})); }
View Image(std::string_view systemName) { return View(makeNode(NodeImage{std::string(systemName)})); }
View Label(std::string title, std::string systemImage) {
    return View(makeNode(NodeLabel{std::move(title), std::move(systemImage)}));
}
View Button(std::function<void()> action, const View& label, std::string actionName) {
    // The label is the button's single child; the action and its name live in the node data.
    return View(makeNode(NodeButton{std::move(action), std::move(actionName)}, {label.nodePtr()}));
}
View EmptyView() { return View(); }
View Spacer(std::optional<double> minLength) { return View(makeNode(NodeSpacer{minLength})); }

// ---- Containers ------------------------------------------------------------------------------

View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
    // A vertical stack takes only the horizontal alignment from the caller, and its vertical slot
    // is set to center; HStack does the reverse.
    return View(makeNode(NodeStack{Axis::vertical, alignment, VerticalAlignment::center, spacing},
                         nodes(std::move(children))));
}
View VStack(std::vector<View> children) {
    return VStack(HorizontalAlignment::center, std::nullopt, std::move(children));
}
View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
    return View(makeNode(NodeStack{Axis::horizontal, HorizontalAlignment::center, alignment, spacing},
                         nodes(std::move(children))));
}
View HStack(std::vector<View> children) {
    return HStack(VerticalAlignment::center, std::nullopt, std::move(children));
}
View ZStack(Alignment alignment, std::vector<View> children) {
    return View(makeNode(NodeZStack{alignment}, nodes(std::move(children))));
}
View ZStack(std::vector<View> children) { return ZStack(Alignment::center(), std::move(children)); }
View Group(std::vector<View> children) { return View(makeNode(NodeGroup{}, nodes(std::move(children)))); }
View GeometryReader(std::function<View(Size)> content) { return View(makeNode(NodeGeometry{std::move(content)})); }

View ForEach(int from, int to, const std::function<View(int)>& content) {
    std::vector<View> out;
    // Reserving only when to > from keeps the size_t subtraction from wrapping. An empty or
    // inverted range yields a child-less Group, which isEmpty reports as empty.
    if (to > from) out.reserve(static_cast<std::size_t>(to) - static_cast<std::size_t>(from));
    for (int i = from; i < to; ++i) out.push_back(content(i));
    return Group(std::move(out));
}

View ForEachReversed(int from, int to, const std::function<View(int)>& content) {
    std::vector<View> out;
    if (to > from) out.reserve(static_cast<std::size_t>(to) - static_cast<std::size_t>(from));
    // Calls content with to − 1 down to from, so (0, 3) gives content(2), content(1), content(0).
    for (int i = to; i > from; --i) out.push_back(content(i - 1));
    return Group(std::move(out));
}

}  // namespace ui
