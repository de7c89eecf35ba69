/*
 * Answers every tree query with one depth-first walk. collect tests a node before its children, in
 * child order, and matching gathers each node a predicate accepts. The named queries differ only
 * in that predicate, and first, frameOf and firstWithText pick from the ordered list. The
 * display-list queries scan items in list order and accept a text item only when its first line
 * equals the text exactly.
 */
#include "tests/support/PlacedTree.hpp"

#include <functional>

namespace orvax::test {

namespace {

using Match = std::function<bool(const ui::PlacedNode&)>;

// Pre-order: the node is tested before its children, so a parent always precedes its descendants
// in the output. Pointers refer into `node`, so they stay valid only while the tree that was
// searched is alive and unchanged.
void collect(const ui::PlacedNode& node, const Match& match, std::vector<const ui::PlacedNode*>& out) {
    if (match(node)) out.push_back(&node);
    for (const ui::PlacedNode& child : node.children) collect(child, match, out);
}

std::vector<const ui::PlacedNode*> matching(const ui::PlacedNode& root, const Match& match) {
    std::vector<const ui::PlacedNode*> out;
    collect(root, match, out);
    return out;
}

// A text item with no lines never matches, not even the empty string; later lines are never
// compared.
bool firstLineReads(const ui::TextItem& item, std::string_view text) {
    return !item.lines.empty() && item.lines.front().text == text;
}

}  // namespace

std::vector<const ui::PlacedNode*> all(const ui::PlacedNode& root, std::string_view type) {
    return matching(root, [&](const ui::PlacedNode& n) { return n.type == type; });
}

const ui::PlacedNode* first(const ui::PlacedNode& root, std::string_view type) {
    const auto found = all(root, type);
    return found.empty() ? nullptr : found.front();
}

// Index counts nodes of `type` in pre-order, so index 1 of "Text" is the second Text met on the
// walk, not the second sibling.
std::optional<ui::Rect> frameOf(const ui::PlacedNode& root, std::string_view type, std::size_t index) {
    const auto found = all(root, type);
    if (index >= found.size()) return std::nullopt;
    return found[index]->frame;
}

std::vector<const ui::PlacedNode*> withText(const ui::PlacedNode& root, std::string_view text) {
    // Matches any node with a text value, whatever its type; a node whose text is unset is skipped
    // rather than compared.
    return matching(root, [&](const ui::PlacedNode& n) { return n.text && *n.text == text; });
}

const ui::PlacedNode* firstWithText(const ui::PlacedNode& root, std::string_view text) {
    const auto found = withText(root, text);
    return found.empty() ? nullptr : found.front();
}

std::vector<std::string> texts(const ui::PlacedNode& root) {
    std::vector<std::string> out;
    // Unlike withText this keeps only nodes typed "Text", so a Label's title is left out.
    for (const auto* n : matching(root, [](const ui::PlacedNode& n) { return n.type == "Text" && n.text; }))
        out.push_back(*n->text);
    return out;
}

std::vector<const ui::PlacedNode*> nodes(const ui::PlacedNode& root) {
    return matching(root, [](const ui::PlacedNode&) { return true; });
}

std::vector<const ui::PlacedNode*> descendants(const ui::PlacedNode& root) {
    std::vector<const ui::PlacedNode*> out;
    // Walks each child separately so `root` itself is never tested; the children and their
    // subtrees still come in pre-order.
    for (const ui::PlacedNode& child : root.children) collect(child, [](const ui::PlacedNode&) { return true; }, out);
    return out;
}

std::vector<const ui::TextItem*> textItems(const ui::DisplayList& list, std::string_view text) {
    std::vector<const ui::TextItem*> out;
    for (const ui::DisplayItem& item : list.items)
        if (const auto* t = std::get_if<ui::TextItem>(&item.content); t && firstLineReads(*t, text)) out.push_back(t);
    return out;
}

const ui::DisplayItem* textDisplayItem(const ui::DisplayList& list, std::string_view text) {
    for (const ui::DisplayItem& item : list.items)
        if (const auto* t = std::get_if<ui::TextItem>(&item.content); t && firstLineReads(*t, text)) return &item;
    return nullptr;
}

const ui::TextItem* textItem(const ui::DisplayList& list, std::string_view text) {
    const ui::DisplayItem* item = textDisplayItem(list, text);
    // textDisplayItem only returns items holding a TextItem, so this std::get cannot throw.
    return item ? &std::get<ui::TextItem>(item->content) : nullptr;
}

}  // namespace orvax::test
