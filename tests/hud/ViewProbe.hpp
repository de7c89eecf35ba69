/*
 * Supplies deterministic layout helpers for view tests. The text measurer's widths depend only on
 * code-point count, font size and tracking. The other helpers are preorder searches over a placed
 * node tree and filters over a display list. Tests lay out with fixedPitch(), then use the finders
 * to pull out nodes or drawn items. The returned pointers point into the tree or list passed in
 * and stay valid only while it lives.
 */
#pragma once
// Test support for view structs: a fixed-pitch text measurer, placed-tree searches and the
// drawn items of a laid-out view.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ui/DisplayList.hpp"
#include "ui/Layout.hpp"
#include "ui/Text.hpp"

namespace orvax::testing {

// Every code point is 0.6 em wide, lines are ascent + descent high; a width below the ideal
// truncates to that width. Enough for layout facts that do not depend on glyph shapes.
class FixedPitchMeasurer : public ui::TextMeasurer {
public:
    ui::TextMeasurement measure(std::string_view text, const ui::TextStyle& style, std::optional<double> width,
                                std::optional<int>) const override {
        std::size_t n = 0;
        // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so a two-byte
        // character counts once.
        for (unsigned char c : text) n += (c & 0xC0) != 0x80;
        const double size = style.font.size;
        // Tracking falls only between glyphs: at size 10 with tracking 1, "ABC" measures 3 * 6 + 2
        // * 1 = 20.
        double w = 0.6 * size * static_cast<double>(n) + (n > 1 ? style.tracking * static_cast<double>(n - 1) : 0);
        const bool cut = width && *width < w;
        // A proposed width below the natural width becomes the width, never below zero. The stored
        // line still keeps the whole text.
        if (cut) w = std::max(0.0, *width);
        ui::TextMeasurement m;
        // Empty text or a zero width returns a default measurement instead of a zero-size line.
        if (n == 0 || w == 0) return m;
        const double ascent = ui::fontAscent * size, height = (ui::fontAscent + ui::fontDescent) * size;
        // Sizes round up to the next half point, so a width of 20.2 reports 20.5.
        m.size = {std::ceil(w * 2) / 2, std::ceil(height * 2) / 2};
        m.firstBaseline = m.lastBaseline = ascent;
        m.lines = {ui::TextLine{std::string(text), w, ascent}};
        m.truncated = cut;
        return m;
    }
};

inline const ui::TextMeasurer& fixedPitch() {
    // A function-local static gives one shared instance per program, and every caller gets the
    // same reference.
    static const FixedPitchMeasurer measurer;
    return measurer;
}

// Nodes in depth-first drawing order.
inline void visit(const ui::PlacedNode& n, const std::function<void(const ui::PlacedNode&)>& f) {
    f(n);
    for (const auto& c : n.children) visit(c, f);
}

inline std::vector<const ui::PlacedNode*> findAll(const ui::PlacedNode& root, const std::string& type) {
    std::vector<const ui::PlacedNode*> out;
    visit(root, [&](const ui::PlacedNode& n) {
        if (n.type == type) out.push_back(&n);
    });
    return out;
}

// Returns the first match in drawing order, or null when nothing matches.
inline const ui::PlacedNode* findText(const ui::PlacedNode& root, const std::string& text) {
    const ui::PlacedNode* hit = nullptr;
    visit(root, [&](const ui::PlacedNode& n) {
        if (!hit && n.type == "Text" && n.text == text) hit = &n;
    });
    return hit;
}

inline std::vector<std::string> texts(const ui::PlacedNode& root) {
    std::vector<std::string> out;
    visit(root, [&](const ui::PlacedNode& n) {
        if (n.type == "Text" && n.text) out.push_back(*n.text);
    });
    return out;
}

template <class Item>
std::vector<const ui::DisplayItem*> itemsOf(const ui::DisplayList& list) {
    std::vector<const ui::DisplayItem*> out;
    for (const auto& item : list.items)
        if (std::holds_alternative<Item>(item.content)) out.push_back(&item);
    return out;
}

// Matches only on the first line's text and returns the text item itself. textDisplayItem returns
// the enclosing item instead, for checking opacity or shadows.
inline const ui::TextItem* textItem(const ui::DisplayList& list, const std::string& text) {
    for (const auto& item : list.items)
        if (const auto* t = std::get_if<ui::TextItem>(&item.content))
            if (!t->lines.empty() && t->lines.front().text == text) return t;
    return nullptr;
}

inline const ui::DisplayItem* textDisplayItem(const ui::DisplayList& list, const std::string& text) {
    for (const auto& item : list.items)
        if (const auto* t = std::get_if<ui::TextItem>(&item.content))
            if (!t->lines.empty() && t->lines.front().text == text) return &item;
    return nullptr;
}

// Null when the style is not a flat colour, for example a gradient.
inline const ui::Color* colorOf(const ui::ShapeStyle& style) { return std::get_if<ui::Color>(&style); }

}  // namespace orvax::testing
