#pragma once
// Conversions between the number types of the telemetry record.
#include <cstdint>
#include <optional>

namespace foundation {

// `x` truncated toward zero as a signed 64-bit integer, or nothing when no such integer exists:
// NaN, the infinities and everything outside [-2^63, 2^63) (both bounds are exact doubles, so
// the test is exact). Each caller picks its own fallback for the empty case.
constexpr std::optional<std::int64_t> truncatedInt64(double x) {
    if (!(x >= -0x1p63 && x < 0x1p63)) return std::nullopt;
    return static_cast<std::int64_t>(x);
}

}  // namespace foundation
