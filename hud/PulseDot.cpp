/*
 * Draws one small status light whose brightness, glow and opacity follow `on`.
 */
#include "hud/PulseDot.hpp"

namespace orvax {

ui::View PulseDot::body() const {
    const double k = on ? 2.828427f : 1.0f;  // 2^1.5 in single precision
    return ui::Circle()
        .fill(ui::boost(color, k))
        .frame({.width = 5, .height = 5})
        .shadow(ui::boost(color, 2), on ? 4 : 1, 0, 0)
        .opacity(on ? 1 : 0.4);
}

}  // namespace orvax
