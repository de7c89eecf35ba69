#pragma once
// The one set of queries over a laid-out view: the placed tree (what `orvax tree` prints) and the
// display list drawn from it. Trees are searched depth-first in drawing order, the root included.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/DisplayList.hpp"
#include "ui/Layout.hpp"

namespace orvax::test {

// Every node of `type`.
std::vector<const ui::PlacedNode*> all(const ui::PlacedNode& root, std::string_view type);
// The first node of `type`, or null.
const ui::PlacedNode* first(const ui::PlacedNode& root, std::string_view type);
// The frame of the `index`th node of `type`, if there is one.
std::optional<ui::Rect> frameOf(const ui::PlacedNode& root, std::string_view type, std::size_t index = 0);

// Every node (Text or Label) showing exactly `text`, and the first of them or null.
std::vector<const ui::PlacedNode*> withText(const ui::PlacedNode& root, std::string_view text);
const ui::PlacedNode* firstWithText(const ui::PlacedNode& root, std::string_view text);
// What every Text node shows, in order.
std::vector<std::string> texts(const ui::PlacedNode& root);
// Every node, `root` first; and every node below `root`, without it.
std::vector<const ui::PlacedNode*> nodes(const ui::PlacedNode& root);
std::vector<const ui::PlacedNode*> descendants(const ui::PlacedNode& root);

// Every drawn item of one kind (ui::FillItem, ui::StrokeItem, ui::TextItem...).
template <class Item>
std::vector<const ui::DisplayItem*> itemsOf(const ui::DisplayList& list) {
    std::vector<const ui::DisplayItem*> out;
    for (const auto& item : list.items)
        if (std::holds_alternative<Item>(item.content)) out.push_back(&item);
    return out;
}

// Drawn text whose first line reads `text`: every such item, the first one's display item (for
// its shadows and opacity) and its text, or null.
std::vector<const ui::TextItem*> textItems(const ui::DisplayList& list, std::string_view text);
const ui::DisplayItem* textDisplayItem(const ui::DisplayList& list, std::string_view text);
const ui::TextItem* textItem(const ui::DisplayList& list, std::string_view text);

// The plain colour of a style, or null for a gradient.
inline const ui::Color* colorOf(const ui::ShapeStyle& style) { return std::get_if<ui::Color>(&style); }

}  // namespace orvax::test
