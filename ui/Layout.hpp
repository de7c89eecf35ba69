#pragma once
// Laying out a view tree: the placed tree (for the inspector) and the display list.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/DisplayList.hpp"
#include "ui/Text.hpp"
#include "ui/View.hpp"

namespace ui {

// One placed node: the view's type name (VStack, Text, Circle, a view struct's name...), its
// frame in root coordinates, the shown text for text nodes, and its children in drawing order
// (a background's content comes before its primary, an overlay's after). Modifier nodes are
// named after the modifier ("frame", "padding", "overlay", "background", "shadow",
// "rotationEffect", "opacity", "layoutPriority", "help", "buttonStyle"); environment modifiers
// leave no node.
struct PlacedNode {
    std::string type;
    Rect frame;
    std::optional<std::string> text;        // Text and Label: the lines as shown, joined by "\n"
    std::vector<PlacedNode> children;
    std::optional<std::string> systemName;  // Image and Label: the symbol's name
    std::optional<std::string> help;        // help: its text
    std::optional<std::string> action;      // Button: the name of the action it fires ("close"; may be "")
};

// A placed Button: where it takes clicks and what a click does. `frame` is in the coordinates
// before `transform` (its rotations), as display items are.
struct HitRegion {
    Rect frame;
    Transform transform;
    std::function<void()> action;
    std::string name;  // the action's name, for hosts and inspectors ("close", "eject"); may be empty

    bool contains(Point p) const;  // p in root coordinates
};

struct LayoutResult {
    PlacedNode tree;
    DisplayList displayList;
    // Every Button wherever it stands (stacks, overlays, backgrounds, geometry readers' content),
    // in drawing order: a later region is on top of an earlier one. Invisible buttons (opacity 0)
    // take no clicks and are left out.
    std::vector<HitRegion> buttons;

    // The topmost button at `p` (root coordinates), or none.
    const HitRegion* hitTest(Point p) const;
};

// Proposes `size` to the root, centres the answer in it, places everything and resolves the
// drawing commands. `scale` (device pixels per point) sets the grid text sizes are rounded up to
// and drawn leaves are snapped to.
LayoutResult layout(const View& root, Size size, const TextMeasurer& measurer, double scale = 2);

// Only the size a view answers for a proposal (for tests and probes).
Size sizeThatFits(const View& view, ProposedSize proposal, const TextMeasurer& measurer);

// The placed tree as JSON: {"type", "frame": {x, y, w, h}, "text"?, "children": [...]}.
std::string toJSON(const PlacedNode& node);

// Every button action in the tree as declared, in drawing order. Content that geometry readers
// build during layout is not in it: LayoutResult::buttons has every placed button.
std::vector<std::function<void()>> buttonActions(const View& root);

}  // namespace ui
