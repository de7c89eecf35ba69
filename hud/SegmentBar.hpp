#pragma once
#include <cstdint>

#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// A vertical bar of equal segments filling from the bottom with `value` (clamped to 0...1, a NaN
// counting as 0); the lit count is rounded up, so any positive value lights a segment. Takes the
// space it is offered. A segment count of 0 or below draws nothing; counts above maxSegments are
// drawn as maxSegments.
struct SegmentBar {
    double value = 0;
    std::int64_t segments = 0;
    ui::Color color;

    static constexpr const char* typeName = "SegmentBar";
    static constexpr std::int64_t maxSegments = 1024;

    std::int64_t shownSegments() const;  // segments limited to 0...maxSegments
    std::int64_t litCount() const;       // lit segments, from the bottom
    ui::View body() const;
};

}  // namespace orvax
