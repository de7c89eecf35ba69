#pragma once
// The display's fixed palette and the formatters that turn telemetry numbers into short texts.
#include <cstdint>
#include <string>

#include "ui/Color.hpp"

namespace orvax {

// A namespace without instances. Every colour the dashboard shows is one of these eight (with an
// opacity or a boost applied by the view using it), a gradient between them, or clear.
struct HUD {
    HUD() = delete;

    static constexpr ui::Color cyan = ui::Color::sRGB(0.22, 0.95, 1);
    static constexpr ui::Color violet = ui::Color::sRGB(0.62, 0.48, 1);
    static constexpr ui::Color green = ui::Color::sRGB(0.24, 1, 0.66);
    static constexpr ui::Color amber = ui::Color::sRGB(1, 0.69, 0.13);
    static constexpr ui::Color red = ui::Color::sRGB(1, 0.23, 0.36);
    static constexpr ui::Color dim = ui::Color::sRGB(0.42, 0.54, 0.6);
    static constexpr ui::Color text = ui::Color::sRGB(0.86, 0.95, 1);
    static constexpr ui::Color panel = ui::Color::sRGB(0.02, 0.04, 0.07);

    // Bytes per second in powers of 1024: "1.5 MB/s", "684 KB/s", "512 B/s". NaN and negative
    // rates take the bytes branch.
    static std::string rate(double bytesPerSecond);
    // Whole minutes of a duration: "07:05" under a day, "3d 07:05" from a day on. Seconds are
    // truncated toward zero; NaN, infinities and values outside the 64-bit range give "00:00".
    static std::string uptime(double seconds);
    // "NOMINAL", "FAIR", "⚠ SERIOUS", "⚠ CRITICAL" for thermal states 0 to 3, clamped.
    static std::string thermalText(std::int64_t state);

    // Instrument texts.

    // A temperature in whole degrees, "55°"; "--" at 0 or below and for NaN (no reading).
    static std::string temperature(double celsius);
    // "10-CORE", or "GPU" when the count is below 1 (not reported).
    static std::string gpuDetail(std::int64_t gpuCores);
    // Used and installed memory, "14.9/18G".
    static std::string memoryDetail(double usedGB, double totalGB);
    // Free disk space, "24G FREE".
    static std::string diskFree(double freeGB);
    // The time part of a power status, " · 2:05" (hours and minutes); empty unless 1...5999
    // minutes.
    static std::string timeRemaining(std::int64_t minutes);
    // Power flow with its sign always shown, "+40.0W", "-12.3W".
    static std::string flow(double watts);
    // Power, "26.0W".
    static std::string watts(double watts);
    // Battery health as a whole percent, "90%"; "--" at 0 or below and for NaN (no reading).
    static std::string health(double fraction);
    // Core counts by kind, "E6 · P5".
    static std::string coreCounts(std::int64_t efficiency, std::int64_t performance);
};

}  // namespace orvax
