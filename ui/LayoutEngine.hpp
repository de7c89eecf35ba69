#pragma once
// The layout engine: a view tree resolved against its environment into layout nodes, sized by
// SwiftUI's proposal protocol and placed in root coordinates. Internal to the toolkit.
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Node.hpp"
#include "ui/Symbols.hpp"
#include "ui/Text.hpp"
#include "ui/View.hpp"

namespace ui::detail {

// What flows down the tree; an inner modifier overrides an outer one.
struct Env {
    Font font = Font::body();
    ShapeStyle foreground = Color::white();  // the primary label colour of a dark appearance
    double tracking = 0;
    std::optional<int> lineLimit;
    bool monospacedDigit = false;
    DynamicRange dynamicRange = DynamicRange::standard;
};

enum class Kind {
    empty, text, image, label, shape, color, spacer, stack, zstack, geometry,
    named, button, frame, flexFrame, padding, secondary, priority, shadow, rotation, opacity, help, buttonStyle
};

// A size answer with the view's explicit text baselines (from its top), if it has any.
struct Dims {
    Size size;
    std::optional<double> firstBaseline, lastBaseline;
};

// Spacing preferences of one edge, by category (see the default-spacing rules): edge-above-text,
// edge-below-text, edge-left-of-text, edge-right-of-text, text-line, and uncategorised.
struct EdgeSpacing {
    enum Category { aboveText, belowText, leftOfText, rightOfText, textLine, plain, count };
    // A preference or none, in half an optional's room (every node keeps four edges of them, and
    // a frame's layout walks them all): NaN stands for none, which no spacing ever is.
    class Value {
    public:
        Value() = default;
        Value(double v) : v_(v) {}  // NOLINT: assigned like the optional it stands for
        explicit operator bool() const { return !std::isnan(v_); }
        double operator*() const { return v_; }
        double value_or(double fallback) const { return std::isnan(v_) ? fallback : v_; }

    private:
        double v_ = std::numeric_limits<double>::quiet_NaN();
    };
    std::array<Value, count> values{};
    void merge(const EdgeSpacing& o);
};

// Indexed by Edge order: top, leading, bottom, trailing.
struct Spacing {
    std::array<EdgeSpacing, 4> edges;
};

struct LNode;

struct CacheEntry {
    ProposedSize proposal;
    Dims dims;
};

struct TextCacheEntry {
    std::optional<double> width;
    std::optional<int> lineLimit;
    TextMeasurement measurement;
};

struct LNode {
    Kind kind = Kind::empty;
    const char* type = "EmptyView";
    std::vector<LNode*> children;  // secondary: primary then secondary content
    double priority = 0;

    // Leaves.
    std::string text;         // text and label title; image: the symbol's name
    std::string systemImage;  // labels
    TextStyle textStyle;
    std::optional<int> lineLimit;
    ShapeStyle foreground = Color::white();
    std::optional<Symbol> symbol;
    const NodeShape* shape = nullptr;
    std::optional<Axis> spacerAxis;
    double spacerMin = 8;

    // Containers and modifiers.
    Axis axis = Axis::vertical;
    HorizontalAlignment hAlign = HorizontalAlignment::center;
    VerticalAlignment vAlign = VerticalAlignment::center;
    Alignment alignment;
    std::vector<double> gaps;  // stacks: distance after each child but the last
    FrameSpec frameSpec;
    double insets[4] = {0, 0, 0, 0};  // top, leading, bottom, trailing
    bool overlay = false;
    double value = 0;  // priority, opacity
    Angle angle;
    UnitPoint anchor;
    Color shadowColor;
    double shadowRadius = 0, shadowX = 0, shadowY = 0;
    std::string help;
    const NodeButton* button = nullptr;
    const NodeGeometry* geometry = nullptr;
    std::unique_ptr<Env> env;  // geometry readers: what their content resolves in at placement

    // Results.
    std::vector<CacheEntry> cache;
    std::vector<TextCacheEntry> textCache;
    std::optional<Spacing> spacing;
    Rect frame;                // placed, root coordinates
    TextMeasurement measured;  // text and labels, as placed
    Rect iconFrame;            // labels
    Rect titleFrame;           // labels
};

class Engine {
public:
    explicit Engine(const TextMeasurer& measurer, double scale = 2);

    // The view as one layout node (several top-level views get an implicit VStack).
    LNode* resolveRoot(const View& root);
    Dims size(LNode* n, ProposedSize p);
    void place(LNode* n, Point origin, ProposedSize p);

    double pixel() const { return pixel_; }

private:
    struct StackPlan;
    struct LabelPlan;

    LNode* make(Kind kind, const char* type);
    void resolveInto(const std::shared_ptr<const Node>& node, const Env& env, std::optional<Axis> stackAxis,
                     std::vector<LNode*>& out);
    LNode* combine(std::vector<LNode*> list, bool vertical, Alignment alignment);
    void computeGaps(LNode* stack, std::optional<double> spacing);
    const Spacing& spacingOf(LNode* n);

    Dims compute(LNode* n, ProposedSize p);
    const TextMeasurement& measureText(LNode* n, ProposedSize p);
    const TextMeasurement& measureAt(LNode* n, std::optional<double> width, std::optional<int> limit);
    StackPlan planStack(LNode* n, ProposedSize p);
    LabelPlan planLabel(LNode* n, ProposedSize p);
    ProposedSize frameChildProposal(const LNode* n, ProposedSize p) const;
    ProposedSize flexChildProposal(const LNode* n, ProposedSize p) const;
    Size flexSize(const LNode* n, ProposedSize p, ProposedSize childP, const Dims* child) const;
    ProposedSize paddedProposal(const LNode* n, ProposedSize p) const;

    const TextMeasurer& measurer_;
    double pixel_;
    std::deque<LNode> arena_;
    std::vector<View> keepAlive_;  // content built by geometry readers, which nodes point into
};

}  // namespace ui::detail
