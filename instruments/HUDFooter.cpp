#include "instruments/HUDFooter.hpp"

#include "foundation/Format.hpp"
#include "hud/HUD.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

// The key "UPTIME %@" has no translation, so it shows as written around the uptime.
std::string HUDFooter::uptimeText() const { return "UPTIME " + HUD::uptime(s.uptime); }

std::string HUDFooter::loadText() const {
    std::string text = "LOAD";
    for (std::size_t i = 0; i < 3; ++i)
        text += i < s.loadAvg.size() ? foundation::format(" %.1f", s.loadAvg[i]) : std::string(" --");
    return text;
}

ui::View HUDFooter::body() const {
    // One line each: a load average near the double's limit prints hundreds of digits, which
    // would wrap into a column as tall as the dashboard; such a text is cut instead.
    return ui::HStack({
               ui::TextVerbatim(uptimeText()),
               ui::Spacer(),
               ui::TextVerbatim(loadText()),
           })
        .font(Font::system(8, FontWeight::medium, FontDesign::monospaced))
        .tracking(0.8)
        .foregroundStyle(HUD::dim)
        .lineLimit(1);
}

}  // namespace orvax
