#pragma once
// The immutable view-tree node behind a View handle. Layout resolves these into its own tree
// (ui/LayoutEngine.hpp); view authors never see them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/View.hpp"

namespace ui {

enum class Axis { horizontal, vertical };

// Environment values set by one modifier; absent fields leave the inherited value.
struct EnvChange {
    std::optional<Font> font;
    std::optional<ShapeStyle> foreground;
    std::optional<double> tracking;
    std::optional<std::optional<int>> lineLimit;
    bool monospacedDigit = false;
    std::optional<DynamicRange> dynamicRange;
};

struct NodeText { std::string text; };
struct NodeImage { std::string name; };
struct NodeLabel { std::string title, systemImage; };
struct NodeButton {  // child: the label
    std::function<void()> action;
    std::string actionName;  // which action it fires, for a host routing clicks ("close")
};
struct NodeSpacer { std::optional<double> minLength; };
struct NodeColor {
    Color color;
    std::optional<ShapeStyle> style;  // a gradient shown as a view
};
struct NodeShape {
    enum class Paint { foreground, fill, stroke };
    Shape shape;
    Paint paint = Paint::foreground;
    ShapeStyle style = Color::black();
    StrokeStyle stroke;
};
struct NodeStack {
    Axis axis;
    HorizontalAlignment horizontal = HorizontalAlignment::center;  // VStack
    VerticalAlignment vertical = VerticalAlignment::center;        // HStack
    std::optional<double> spacing;
};
struct NodeZStack { Alignment alignment; };
struct NodeGroup {};
struct NodeGeometry { std::function<View(Size)> content; };
struct NodeNamed { const char* typeName; };
struct NodeEnv { EnvChange change; };
struct NodeFrame { FrameSpec frame; };
struct NodePadding { EdgeSet edges; double amount; };
struct NodeSecondary { bool overlay; Alignment alignment; };  // children: primary, secondary
struct NodePriority { double priority; };
struct NodeShadow { Color color; double radius, x, y; };
struct NodeRotation { Angle angle; UnitPoint anchor; };
struct NodeOpacity { double opacity; };
struct NodeHelp { std::string text; };
struct NodeButtonStyle { ButtonStyle style; };
struct NodeEmpty {};

using NodeData = std::variant<NodeEmpty, NodeText, NodeImage, NodeLabel, NodeButton, NodeSpacer, NodeColor,
                              NodeShape, NodeStack, NodeZStack, NodeGroup, NodeGeometry, NodeNamed, NodeEnv,
                              NodeFrame, NodePadding, NodeSecondary, NodePriority, NodeShadow, NodeRotation,
                              NodeOpacity, NodeHelp, NodeButtonStyle>;

struct Node {
    NodeData data;
    std::vector<std::shared_ptr<const Node>> children;
};

}  // namespace ui
