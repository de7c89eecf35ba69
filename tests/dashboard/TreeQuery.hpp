#pragma once
// Small queries over the inspector's placed tree and the display list, shared by the dashboard
// and root-view tests.
#include <functional>
#include <string>
#include <vector>

#include "ui/Layout.hpp"

namespace treequery {

inline void collect(const ui::PlacedNode& node, const std::function<bool(const ui::PlacedNode&)>& match,
                    std::vector<const ui::PlacedNode*>& out) {
    if (match(node)) out.push_back(&node);
    for (const ui::PlacedNode& c : node.children) collect(c, match, out);
}

// Every node of `type`, in depth-first order.
inline std::vector<const ui::PlacedNode*> all(const ui::PlacedNode& root, const std::string& type) {
    std::vector<const ui::PlacedNode*> out;
    collect(root, [&](const ui::PlacedNode& n) { return n.type == type; }, out);
    return out;
}

// The first node of `type`, or null.
inline const ui::PlacedNode* first(const ui::PlacedNode& root, const std::string& type) {
    auto nodes = all(root, type);
    return nodes.empty() ? nullptr : nodes.front();
}

// Every node showing exactly `text`.
inline std::vector<const ui::PlacedNode*> withText(const ui::PlacedNode& root, const std::string& text) {
    std::vector<const ui::PlacedNode*> out;
    collect(root, [&](const ui::PlacedNode& n) { return n.text && *n.text == text; }, out);
    return out;
}

// Every node below (not including) `root`.
inline std::vector<const ui::PlacedNode*> descendants(const ui::PlacedNode& root) {
    std::vector<const ui::PlacedNode*> out;
    for (const ui::PlacedNode& c : root.children) collect(c, [](const ui::PlacedNode&) { return true; }, out);
    return out;
}

// The drawn text items whose first line reads `text`.
inline std::vector<const ui::TextItem*> textItems(const ui::DisplayList& list, const std::string& text) {
    std::vector<const ui::TextItem*> out;
    for (const ui::DisplayItem& item : list.items)
        if (const auto* t = std::get_if<ui::TextItem>(&item.content))
            if (!t->lines.empty() && t->lines.front().text == text) out.push_back(t);
    return out;
}

}  // namespace treequery
