#pragma once
// Text styles and the measuring interface the layout engine asks for text sizes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Font.hpp"
#include "ui/Geometry.hpp"

namespace ui {

struct TextStyle {
    Font font;
    double tracking = 0;           // points between characters, none after the last
    bool monospacedDigit = false;  // our fonts are monospaced: affects nothing visible
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// One shown line: its text after truncation (ending in "…" when cut), its width, and its
// baseline's distance from the top of the text's frame.
struct TextLine {
    std::string text;
    double width = 0;
    double baseline = 0;
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

struct TextMeasurement {
    Size size;                    // rounded up to the pixel grid
    double firstBaseline = 0;     // from the top
    double lastBaseline = 0;
    std::vector<TextLine> lines;  // empty when nothing is shown
    bool truncated = false;
};

// Line-box metrics of the platform's monospaced system font, in ems.
inline constexpr double fontAscent = 0.928;
inline constexpr double fontDescent = 0.236;

// Measures text the way SwiftUI sizes Text: an absent width asks for one unwrapped line per
// paragraph; a finite width wraps at word boundaries (never wider than the ideal); lineLimit cuts
// the last shown line at the tail with "…". A width of 0 shows nothing.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual TextMeasurement measure(std::string_view text, const TextStyle& style,
                                    std::optional<double> width,
                                    std::optional<int> lineLimit) const = 0;
};

}  // namespace ui
