#include "ui/Symbols.hpp"

// Placeholder until the drawings land: every name is unknown.
namespace ui {

std::optional<Symbol> symbol(std::string_view, double, FontWeight) { return std::nullopt; }

const std::vector<std::string_view>& symbolNames() {
    static const std::vector<std::string_view> names;
    return names;
}

}  // namespace ui
