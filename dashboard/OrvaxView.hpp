#pragma once
// The dashboard: one view that arranges the instruments in the layout of its size.
#include <cstdint>
#include <string>

#include "dashboard/OrvaxActions.hpp"
#include "dashboard/OrvaxSize.hpp"
#include "snapshot/Snapshot.hpp"
#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// Fills whatever it is offered and keeps `inset` points free on every side of its layout. Pure:
// the body depends on the fields alone.
struct OrvaxView {
    Snapshot s;
    OrvaxSize size = OrvaxSize::small;
    bool live = false;
    OrvaxActions actions;
    double inset = 0;

    static constexpr const char* typeName = "OrvaxView";
    ui::View body() const;

    // Whether the layout of `size` is built: every size has one.
    static bool hasLayout(OrvaxSize) { return true; }

    // Values derived from the snapshot, shared by the layouts.

    // The reactor gauge's phase: Unix seconds of the timestamp when live, else 0.
    static double gaugePhase(const Snapshot& s, bool live);
    // Red at 15 % or less off mains, amber up to 30 % off mains, green otherwise.
    static ui::Color batteryColor(const Snapshot::Battery& b);
    // "bolt.fill" while charging, "battery.75" otherwise (whatever the level).
    static std::string batterySymbol(const Snapshot::Battery& b);
    // The percent and a "%" sign, e.g. "87%".
    static std::string batteryText(const Snapshot::Battery& b);
    // Used ÷ total × 100 truncated toward zero; 0 when the total is not above 0, and 0 when the
    // ratio is not finite or does not fit a signed 64-bit integer.
    static std::int64_t memoryPercent(const Snapshot& s);
    // Red from pressure 4, green at 1 or less, amber for 2 and 3.
    static ui::Color memoryColor(std::int64_t memPressure);

private:
    // One layout per size, each in its own source file.
    ui::View small() const;
    ui::View medium() const;
    ui::View large() const;
    ui::View extraLarge() const;
};

}  // namespace orvax
