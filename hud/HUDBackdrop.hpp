#pragma once
#include "ui/View.hpp"

namespace orvax {

// The full-bleed background of the widget: the panel colour, a faint 16-point grid from the
// top-left corner, and a soft cyan glow from the middle of the top edge. Takes all it is offered.
struct HUDBackdrop {
    static constexpr const char* typeName = "HUDBackdrop";
    ui::View body() const;
};

}  // namespace orvax
