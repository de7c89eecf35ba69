#pragma once
// The backend's Pango engine: a private font set, the text measurer over it, and text drawing.
// Internal to the backend; the rest of the toolkit sees only ui::TextMeasurer.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ui/Text.hpp"

using PangoFontMap = struct _PangoFontMap;
using PangoContext = struct _PangoContext;
using PangoLayout = struct _PangoLayout;
using cairo_t = struct _cairo;

namespace ui::backend {

// The font files we load, by file name: JetBrains Mono 400-800, then DejaVu Sans Mono as fallback.
inline constexpr std::string_view primaryFamily = "JetBrains Mono";
inline constexpr std::string_view fallbackFamily = "DejaVu Sans Mono";

// Pango over a private fontconfig configuration. Every Pango call goes through `mutex()`, since
// Pango font maps and contexts are not thread-safe.
class TextEngine final : public TextMeasurer {
public:
    TextEngine();
    ~TextEngine() override;
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    TextMeasurement measure(std::string_view text, const TextStyle& style, std::optional<double> width,
                            std::optional<int> lineLimit) const override;

    // Width in points of one unwrapped line (tracking between characters only).
    double lineWidth(std::string_view text, const TextStyle& style) const;
    // Characters of `text` that no loaded font covers, drawn as boxes.
    int unknownGlyphs(std::string_view text, const TextStyle& style) const;
    // Draws one line with its baseline at the current point of `cr`, filled with cr's source.
    void showLine(cairo_t* cr, std::string_view text, const TextStyle& style) const;

    // The font files loaded, for diagnostics.
    const std::vector<std::string>& fontFiles() const { return files_; }

private:
    // A layout of `text` in `style` at the shaping size, tracking scaled to match.
    PangoLayout* newLayout(std::string_view text, const TextStyle& style) const;
    double widthUnlocked(std::string_view text, const TextStyle& style) const;
    TextMeasurement measureUnlocked(std::string_view text, const TextStyle& style,
                                    std::optional<double> width, std::optional<int> lineLimit) const;
    std::optional<TextLine> truncateLine(std::string_view text, const TextStyle& style, double limit,
                                         bool forced) const;

    std::vector<std::string> files_;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    // The layout showLine draws `text` (valid UTF-8) with, shaped once and kept: a text is drawn
    // more than once (its shadow's mask, then itself; again when a kept image is remade).
    PangoLayout* shapedLayout(const std::string& text, const TextStyle& style) const;

    mutable std::mutex mutex_;
    mutable std::map<std::string, PangoLayout*> shaped_;
    using Key = std::tuple<std::string, double, int, double, double, int>;
    mutable std::map<Key, TextMeasurement> cache_;
};

// The process-wide engine (built once).
const TextEngine& textEngine();

// Rounds a length up to the half-point grid (one device pixel at scale 2).
double roundUpToPixel(double v);

}  // namespace ui::backend
