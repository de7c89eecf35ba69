#pragma once
// Laying out a view tree: the placed tree (for the inspector) and the display list.
#include <optional>
#include <string>
#include <vector>

#include "ui/DisplayList.hpp"
#include "ui/Text.hpp"
#include "ui/View.hpp"

namespace ui {

// One placed node: the view's type name (VStack, Text, Circle, a view struct's name...), its
// frame in root coordinates, the shown text for text nodes, and its children.
struct PlacedNode {
    std::string type;
    Rect frame;
    std::optional<std::string> text;
    std::vector<PlacedNode> children;
};

struct LayoutResult {
    PlacedNode tree;
    DisplayList displayList;
};

// Proposes `size` to the root, centres the answer in it, places everything and resolves the
// drawing commands.
LayoutResult layout(const View& root, Size size, const TextMeasurer& measurer);

// Only the size a view answers for a proposal (for tests and probes).
Size sizeThatFits(const View& view, ProposedSize proposal, const TextMeasurer& measurer);

// The placed tree as JSON: {"type", "frame": {x, y, w, h}, "text"?, "children": [...]}.
std::string toJSON(const PlacedNode& node);

// Every button action in the tree, in drawing order, so a host can call them.
std::vector<std::function<void()>> buttonActions(const View& root);

}  // namespace ui
