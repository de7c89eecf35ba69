#pragma once
// The one fake text measurer. Header-only so that benchmarks can lay out without Pango too.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Text.hpp"

namespace orvax::test {

// Deterministic metrics that keep layout facts free of glyph shapes: every code point advances
// `advance` (plus the style's tracking between characters), every line is ascent + descent tall
// with its baseline at ascent. Follows the measuring contract: one line per paragraph without a
// width, a greedy word wrap in a finite one (a word wider than the line breaks between
// characters), "…" at the line limit or where a line still does not fit, nothing at all for
// empty text or a width of 0. Metrics are points, or fractions of the font size in `perEm`.
class FakeTextMeasurer final : public ui::TextMeasurer {
public:
    double advance = 10, ascent = 12, descent = 4;
    bool perEm = false;

    FakeTextMeasurer() = default;
    FakeTextMeasurer(double advance, double ascent, double descent, bool perEm)
        : advance(advance), ascent(ascent), descent(descent), perEm(perEm) {}

    ui::TextMeasurement measure(std::string_view text, const ui::TextStyle& style, std::optional<double> width,
                                std::optional<int> lineLimit) const override {
        ui::TextMeasurement m;
        if (text.empty() || (width && !(*width > 0))) return m;
        const double em = perEm ? style.font.size : 1;
        const Metrics metrics{advance * em, style.tracking};
        std::vector<std::string> lines;
        for (std::size_t start = 0;;) {
            const std::size_t nl = text.find('\n', start);
            wrap(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start), metrics, width, lines);
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
        if (lines.empty()) return m;  // only spaces, none of which fit
        const std::size_t limit = lineLimit && *lineLimit >= 0 ? static_cast<std::size_t>(std::max(1, *lineLimit)) : lines.size();
        if (lines.size() > limit) {
            lines.resize(limit);
            lines.back() = withEllipsis(lines.back(), metrics, width);
            m.truncated = true;
        } else if (width) {
            for (auto& l : lines)
                if (metrics.width(l) > *width + slack) {
                    l = withEllipsis(l, metrics, width);
                    m.truncated = true;
                }
        }
        const double up = ascent * em, lineHeight = (ascent + descent) * em;
        double widest = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double w = metrics.width(lines[i]);
            widest = std::max(widest, w);
            m.lines.push_back({lines[i], w, static_cast<double>(i) * lineHeight + up});
        }
        m.size = {std::ceil(widest * 2) / 2, std::ceil(static_cast<double>(lines.size()) * lineHeight * 2) / 2};
        m.firstBaseline = up;
        m.lastBaseline = static_cast<double>(lines.size() - 1) * lineHeight + up;
        return m;
    }

    // Code points in UTF-8 text (continuation bytes do not count).
    static std::size_t codePoints(std::string_view s) {
        return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !continuation(c); }));
    }

private:
    static constexpr double slack = 1e-9;

    struct Metrics {
        double advance, tracking;
        double width(std::string_view s) const {
            const std::size_t n = codePoints(s);
            return n == 0 ? 0 : static_cast<double>(n) * advance + static_cast<double>(n - 1) * tracking;
        }
    };

    static bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

    // `line` cut at the tail with "…", dropping code points until it fits; "" when not even the
    // ellipsis does.
    static std::string withEllipsis(std::string line, const Metrics& metrics, std::optional<double> width) {
        const std::string ellipsis = "\xE2\x80\xA6";
        while (width && !line.empty() && metrics.width(line + ellipsis) > *width + slack) {
            std::size_t cut = line.size() - 1;
            while (cut > 0 && continuation(line[cut])) --cut;
            line.erase(cut);
        }
        line += ellipsis;
        return width && metrics.width(line) > *width + slack ? std::string() : line;
    }

    static void wrap(std::string_view para, const Metrics& metrics, std::optional<double> width, std::vector<std::string>& out) {
        if (!width || metrics.width(para) <= *width + slack) {
            out.emplace_back(para);
            return;
        }
        std::string line;
        for (std::size_t i = 0; i <= para.size();) {
            std::size_t space = para.find(' ', i);
            if (space == std::string_view::npos) space = para.size();
            std::string word(para.substr(i, space - i));
            const std::string joined = line.empty() ? word : line + " " + word;
            if (metrics.width(joined) <= *width + slack) {
                line = joined;
            } else {
                if (!line.empty()) out.push_back(line);
                line.clear();
                while (metrics.width(word) > *width + slack && codePoints(word) > 1) {
                    std::size_t j = 0;
                    std::string piece;
                    while (j < word.size()) {
                        std::size_t k = j + 1;
                        while (k < word.size() && continuation(word[k])) ++k;
                        if (!piece.empty() && metrics.width(piece + word.substr(j, k - j)) > *width + slack) break;
                        piece += word.substr(j, k - j);
                        j = k;
                    }
                    out.push_back(piece);
                    word.erase(0, j);
                }
                line = word;
            }
            i = space + 1;
        }
        if (!line.empty()) out.push_back(line);
    }
};

// Metrics in ems close to the platform's monospaced font: 0.6 em per code point, its ascent and
// descent. For views whose type sizes matter to the facts a test checks.
inline const FakeTextMeasurer& fixedPitch() {
    static const FakeTextMeasurer measurer(0.6, ui::fontAscent, ui::fontDescent, true);
    return measurer;
}

}  // namespace orvax::test
