#pragma once
// Our own vector drawings for the named system symbols the widget uses.
#include <optional>
#include <string_view>
#include <vector>

#include "ui/Font.hpp"
#include "ui/Geometry.hpp"
#include "ui/Path.hpp"

namespace ui {

struct SymbolPart {
    Path path;             // in the symbol's box, origin at its top-left
    bool stroked = false;  // else filled
    double lineWidth = 0;
    bool evenOdd = false;
};

struct Symbol {
    Size size;        // layout size
    double baseline;  // from the top, for baseline alignment
    std::vector<SymbolPart> parts;
};

// The drawing of `name` at the font's point size and weight; nullopt for a name we do not have
// (such an image takes no space and draws nothing).
std::optional<Symbol> symbol(std::string_view name, double pointSize, FontWeight weight);

// The names we draw.
const std::vector<std::string_view>& symbolNames();

}  // namespace ui
