#pragma once
// The Prometheus text exposition format (version 0.0.4), parsed strictly: a page that is cut
// short, or has one malformed line, is refused as a whole with the line that failed.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvax::companion {

// One sample: a metric name, its labels sorted by name, the value (NaN and infinities kept).
struct Series {
    std::string name;
    std::vector<std::pair<std::string, std::string>> labels;
    double value = 0;

    // The value of label `key`, or nothing.
    std::optional<std::string_view> label(std::string_view key) const;
};

// The samples of one page, or of one answer of a Prometheus server, in order.
struct Metrics {
    std::vector<Series> series;

    // Every series named `name`, in order. A template: a record reads some twenty names, and a
    // std::function of a lambda holding several references is allocated anew each time.
    template <class F>
    void forEach(std::string_view name, F&& f) const {
        for (const Series& s : series)
            if (s.name == name) f(s);
    }
    // The value of the first series named `name`, when it is finite.
    std::optional<double> value(std::string_view name) const;
};

// Limits that keep a hostile page from costing much.
inline constexpr std::size_t maxLabelValue = 4096;  // bytes
inline constexpr std::size_t maxLabels = 64;        // per sample

// A sample value as Prometheus writes it (Go's float syntax, "NaN", "+Inf", "-Inf"), or nothing.
std::optional<double> parseSampleValue(std::string_view text);

// Parses a whole page. The failure names the line: "line 12: label value not closed".
// Refused: a last line without its newline (a page cut short), a name or label outside the
// format's characters, a value that is not a number, an unknown type, a second TYPE or HELP
// for one metric or a TYPE after its samples, a negative counter, the same series twice, and
// a label value or label set over the limits above. `keep` chooses the series that are kept
// (all when empty); every line is checked either way.
std::expected<Metrics, std::string> parseExposition(std::string_view page,
                                                    const std::function<bool(std::string_view)>& keep = {});

// Parses one page after another as parseExposition does, with the same answers. An exporter's
// pages differ from one scrape to the next in their values alone: a page whose every line, up
// to its value, is that line of the last good page has only its values checked and its kept
// series taken apart. Any other page is parsed whole.
class ExpositionReader {
public:
    explicit ExpositionReader(std::function<bool(std::string_view)> keep = {});
    ExpositionReader(ExpositionReader&&) noexcept;
    ~ExpositionReader();

    std::expected<Metrics, std::string> parse(std::string_view page);

    struct Shape;  // in Exposition.cpp

private:
    std::optional<Metrics> sameShape(std::string_view page) const;

    std::function<bool(std::string_view)> keep_;
    std::unique_ptr<Shape> shape_;
};

}  // namespace orvax::companion
