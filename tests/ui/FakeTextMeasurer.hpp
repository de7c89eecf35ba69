/*
 * Stands in for a real text measurer so layout tests get exact numbers that do not depend on any
 * font. measure splits the text at newlines, wraps each paragraph greedily with wrap when a width
 * is given, then applies the line limit or per-line overflow through trimToFit. It reports each
 * line's width and baseline plus a size rounded up to half points. Every width comes from
 * lineWidth, which counts UTF-8 code points and adds tracking between them.
 */
#pragma once
// A deterministic text measurer for layout tests: every character (code point) advances 10
// points, every line is 16 tall with its baseline at 12, whatever the font.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/Text.hpp"

namespace ui::testing {

class FakeTextMeasurer : public TextMeasurer {
public:
    // Each line is ascent + descent = 16 tall with its baseline ascent below its top; public so a
    // test can change the metrics.
    double advance = 10, ascent = 12, descent = 4;
    // Counts measure calls; mutable because measure is const.
    mutable int calls = 0;

    TextMeasurement measure(std::string_view text, const TextStyle& style, std::optional<double> width,
                            std::optional<int> lineLimit) const override {
        ++calls;
        TextMeasurement m;
        // A zero or negative width returns a default measurement instead of a clipped line.
        if (width && *width <= 0) return m;
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (true) {
            // A trailing newline yields a final empty paragraph, so the result gains one more
            // 16-tall empty line.
            const std::size_t nl = text.find('\n', start);
            const std::string para(text.substr(start, nl == std::string_view::npos ? text.size() - start : nl - start));
            wrap(para, style, width, lines);
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
        // A negative limit is ignored and a limit of 0 acts as 1, so at least one line is kept;
        // only the last kept line gets the marker and is trimmed.
        if (lineLimit && *lineLimit >= 0 && lines.size() > static_cast<std::size_t>(std::max(1, *lineLimit))) {
            lines.resize(static_cast<std::size_t>(std::max(1, *lineLimit)));
            m.truncated = true;
            std::string& last = lines.back();
            last += "\xE2\x80\xA6";
            trimToFit(last, style, width);
        } else if (width) {
            // After wrap, only a single code point wider than the width can still overflow here,
            // and trimToFit then leaves that line empty.
            for (auto& l : lines)
                if (lineWidth(l, style) > *width + 1e-9) {
                    l += "\xE2\x80\xA6";
                    trimToFit(l, style, width);
                    m.truncated = true;
                }
        }
        double w = 0;
        const double lh = ascent + descent;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double lw = lineWidth(lines[i], style);
            w = std::max(w, lw);
            // Baselines step by the line height: 12, 28, 44 for the first three lines.
            m.lines.push_back({lines[i], lw, i * lh + ascent});
        }
        // Rounds up to half points, e.g. a widest line of 20.3 reports 20.5.
        m.size = {std::ceil(w * 2) / 2, std::ceil(lines.size() * lh * 2) / 2};
        m.firstBaseline = ascent;
        m.lastBaseline = lines.empty() ? ascent : (lines.size() - 1) * lh + ascent;
        return m;
    }

    static std::size_t count(std::string_view s) {
        // Skips UTF-8 continuation bytes (10xxxxxx), so a multi-byte character counts once.
        return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }
    double lineWidth(std::string_view s, const TextStyle& style) const {
        const std::size_t n = count(s);
        // Tracking goes only between characters: "AB" with tracking 2 is 2·10 + 1·2 = 22, and an
        // empty string is 0.
        return n == 0 ? 0 : n * advance + (n - 1) * style.tracking;
    }

private:
    // Drops characters before the trailing ellipsis until the line fits.
    void trimToFit(std::string& l, const TextStyle& style, std::optional<double> width) const {
        if (!width) return;
        const std::string ell = "\xE2\x80\xA6";
        // Both callers append the three-byte marker just before calling, so the body is everything
        // before it.
        std::string body = l.substr(0, l.size() - ell.size());
        while (!body.empty() && lineWidth(body + ell, style) > *width + 1e-9) {
            // Removes the last whole code point by backing over continuation bytes, never
            // splitting one.
            std::size_t cut = body.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
            body.erase(cut);
        }
        // If even the marker alone is wider than the width, the line becomes empty.
        l = lineWidth(body + ell, style) > *width + 1e-9 ? std::string() : body + ell;
    }

    // Greedy word wrap; a word wider than the width breaks between characters.
    void wrap(const std::string& para, const TextStyle& style, std::optional<double> width,
              std::vector<std::string>& out) const {
        if (!width || lineWidth(para, style) <= *width + 1e-9) {
            out.push_back(para);
            return;
        }
        std::string line;
        std::size_t i = 0;
        // Using <= lets the word after the last space be read, and i = sp + 1 then ends the loop.
        // "AA BB CC" at width 20 gives "AA", "BB", "CC", since each join is 50 wide.
        while (i <= para.size()) {
            std::size_t sp = para.find(' ', i);
            if (sp == std::string::npos) sp = para.size();
            std::string word = para.substr(i, sp - i);
            const std::string joined = line.empty() ? word : line + " " + word;
            if (lineWidth(joined, style) <= *width + 1e-9) {
                line = joined;
            } else {
                if (!line.empty()) out.push_back(line);
                line.clear();
                while (lineWidth(word, style) > *width + 1e-9 && count(word) > 1) {
                    std::string piece;
                    std::size_t j = 0;
                    while (j < word.size()) {
                        std::size_t k = j + 1;
                        while (k < word.size() && (static_cast<unsigned char>(word[k]) & 0xC0) == 0x80) ++k;
                        // A piece always takes its first code point even when that is too wide, so
                        // each pass makes progress; the final remainder starts the next line.
                        if (!piece.empty() && lineWidth(piece + word.substr(j, k - j), style) > *width + 1e-9) break;
                        piece += word.substr(j, k - j);
                        j = k;
                    }
                    out.push_back(piece);
                    word = word.substr(j);
                }
                line = word;
            }
            i = sp + 1;
        }
        if (!line.empty()) out.push_back(line);
    }
};

}  // namespace ui::testing
