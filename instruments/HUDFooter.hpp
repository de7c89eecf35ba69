#pragma once
#include <string>

#include "snapshot/Snapshot.hpp"
#include "ui/View.hpp"

namespace orvax {

// The small print under the extra-large dashboard: "UPTIME 11:40" at the left edge and the three
// load averages, "LOAD 5.6 6.1 7.0", at the right, in dim monospaced capitals. As tall as its text
// and as wide as its container.
struct HUDFooter {
    Snapshot s;

    static constexpr const char* typeName = "HUDFooter";

    // "UPTIME " and HUD::uptime.
    std::string uptimeText() const;
    // "LOAD %.1f %.1f %.1f" over the first three load averages; one that the record does not hold
    // reads "--" (the decoder takes the array at any length).
    std::string loadText() const;

    ui::View body() const;
};

}  // namespace orvax
