#pragma once
// Finding placed nodes in a layout result.
#include <string>
#include <vector>

#include "ui/Layout.hpp"

namespace ui::testing {

// Every node of `type`, in depth-first drawing order.
inline void collect(const PlacedNode& n, const std::string& type, std::vector<const PlacedNode*>& out) {
    if (n.type == type) out.push_back(&n);
    for (const auto& c : n.children) collect(c, type, out);
}

inline std::vector<const PlacedNode*> all(const PlacedNode& n, const std::string& type) {
    std::vector<const PlacedNode*> out;
    collect(n, type, out);
    return out;
}

inline Rect frameOf(const PlacedNode& n, const std::string& type, std::size_t index = 0) {
    const auto found = all(n, type);
    return index < found.size() ? found[index]->frame : Rect{{-1e9, -1e9}, {-1, -1}};
}

}  // namespace ui::testing
