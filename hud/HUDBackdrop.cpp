#include "hud/HUDBackdrop.hpp"

#include "hud/GridLines.hpp"
#include "hud/HUD.hpp"

namespace orvax {

namespace {

// A gradient shown as a view fills all it is offered, like a Rectangle filled with it; named so
// the inspector shows what it is.
ui::View gradientView(const char* typeName, const ui::ShapeStyle& gradient) {
    return ui::Shape(typeName, [](ui::Rect r) {
               ui::Path p;
               p.addRect(r);
               return p;
           })
        .fill(gradient);
}

}  // namespace

ui::View HUDBackdrop::body() const {
    return ui::ZStack(ui::Alignment::center(), {
        ui::View(HUD::panel),
        ui::Shape(GridLines{.step = 16}).stroke(HUD::cyan.opacity(0.06), 0.5),
        gradientView("RadialGradient",
                     ui::RadialGradient{.gradient = {{HUD::cyan.opacity(0.08), ui::Color::clear()}},
                                        .center = ui::UnitPoint::top(),
                                        .startRadius = 0,
                                        .endRadius = 320}),
    });
}

}  // namespace orvax
