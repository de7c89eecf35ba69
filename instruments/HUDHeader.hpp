#pragma once
#include <functional>
#include <string>

#include "snapshot/Snapshot.hpp"
#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// The top bar: product mark and chip subtitle on the left, the snapshot's time and a LIVE/SYNC
// status light on the right, and a close button only when `onClose` is set. Reads only
// `s.chip` and `s.timestamp`; keeps no state.
struct HUDHeader {
    Snapshot s;
    bool live = false;
    bool compact = false;          // small and medium dashboards: smaller type, no chip line
    std::function<void()> onClose;  // empty: no close button

    static constexpr const char* typeName = "HUDHeader";

    // "TELEMETRY // " and the chip in upper case.
    std::string chipLabel() const;
    // Always on when not live; when live, on exactly when the timestamp's whole seconds since
    // 1970 (truncated toward zero) are even. A timestamp that is not finite or does not fit a
    // signed 64-bit count of seconds leaves a live light off.
    bool blinkOn() const;
    ui::Color statusColor() const;  // green when live, else cyan
    const char* statusWord() const;  // "LIVE" or "SYNC"

    ui::View body() const;
};

}  // namespace orvax
